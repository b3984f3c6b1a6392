// Another program with a window that the program under test's exit reaches
// synchronously, and that answers it at once with a command sent back:
//   e2e_exit_answerer STEP ANSWER APPLICATION FORM INSTALL EXIT
// STEP is where the exit reaches the window:
//   popups      a pop-up owned by the application window, told it is hidden
//               (WM_SHOWWINDOW) as the exit hides the owned pop-ups;
//   activation  the same pop-up, active, told it is no longer active;
//   destroy     a child of the main window, told it is destroyed (WM_DESTROY)
//               as the exit destroys the main window.
// ANSWER is what it sends the program from inside that message:
//   install, exit   BN_CLICKED of that button, to the main window;
//   restore         SC_RESTORE to the application window;
//   close           WM_CLOSE to the main window;
//   endsession      WM_QUERYENDSESSION and WM_ENDSESSION to the main window.
// The windows are handles in decimal. Exit code 0 once it has answered, 3 if
// the exit never reached its window within 30 s, 1 if the window could not
// be made, 2 for other arguments.
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

enum class Step { Popups, Activation, Destroy };
enum class Answer { Install, Exit, Restore, Close, EndSession };

Step g_step;
Answer g_answer;
HWND g_application, g_form, g_install, g_exit;
bool g_armed = false; // for activation: once the window has been active
bool g_answered = false;

HWND HandleArgument(const char* text) {
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoul(text, nullptr, 10)));
}

void SendToProgram(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    // Bounded: a program that opens a box here does not answer until it closes.
    ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 3000, &result);
}

void AnswerOnce() {
    if (g_answered)
        return;
    g_answered = true;
    switch (g_answer) {
    case Answer::Install:
    case Answer::Exit: {
        HWND button = g_answer == Answer::Install ? g_install : g_exit;
        SendToProgram(g_form, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                      reinterpret_cast<LPARAM>(button));
        break;
    }
    case Answer::Restore:
        SendToProgram(g_application, WM_SYSCOMMAND, SC_RESTORE, 0);
        break;
    case Answer::Close:
        SendToProgram(g_form, WM_CLOSE, 0, 0);
        break;
    case Answer::EndSession:
        SendToProgram(g_form, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        SendToProgram(g_form, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        break;
    }
    ::PostQuitMessage(0);
}

LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (g_step) {
    case Step::Popups:
        if (message == WM_SHOWWINDOW && !wParam)
            AnswerOnce();
        break;
    case Step::Activation:
        if ((message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) ||
            (message == WM_NCACTIVATE && wParam))
            g_armed = true;
        else if (g_armed && (message == WM_ACTIVATE || message == WM_NCACTIVATE ||
                             (message == WM_ACTIVATEAPP && !wParam)))
            AnswerOnce();
        break;
    case Step::Destroy:
        if (message == WM_DESTROY)
            AnswerOnce();
        break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

bool Parse(int argc, char** argv) {
    if (argc != 7)
        return false;
    static const char* const kSteps[] = {"popups", "activation", "destroy"};
    static const char* const kAnswers[] = {"install", "exit", "restore", "close", "endsession"};
    int step = -1, answer = -1;
    for (int i = 0; i < 3; ++i)
        if (std::strcmp(argv[1], kSteps[i]) == 0)
            step = i;
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(argv[2], kAnswers[i]) == 0)
            answer = i;
    if (step < 0 || answer < 0)
        return false;
    g_step = static_cast<Step>(step);
    g_answer = static_cast<Answer>(answer);
    g_application = HandleArgument(argv[3]);
    g_form = HandleArgument(argv[4]);
    g_install = HandleArgument(argv[5]);
    g_exit = HandleArgument(argv[6]);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!Parse(argc, argv))
        return 2;
    if (!::IsWindow(g_application) || !::IsWindow(g_form))
        return 1;
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"ExitAnswerer";
    if (!::RegisterClassW(&windowClass))
        return 1;
    HWND own = nullptr;
    if (g_step == Step::Destroy) {
        own = ::CreateWindowExW(0, windowClass.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 8,
                                8, g_form, nullptr, instance, nullptr);
    } else {
        // For a pop-up the parent argument is its owner.
        own =
            ::CreateWindowExW(0, windowClass.lpszClassName, L"exit answerer", WS_POPUP | WS_CAPTION,
                              0, 0, 160, 60, g_application, nullptr, instance, nullptr);
        if (own) {
            if (g_step == Step::Activation) {
                ::ShowWindow(own, SW_SHOW);
                ::SetForegroundWindow(own);
            } else {
                ::ShowWindow(own, SW_SHOWNA);
            }
        }
    }
    if (!own)
        return 1;
    // Never outlives the test that started it.
    ::SetTimer(nullptr, 0, 30000, nullptr);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && !message.hwnd)
            break;
        ::DispatchMessageW(&message);
    }
    return g_answered ? 0 : 3;
}
