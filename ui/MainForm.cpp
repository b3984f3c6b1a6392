/*
 * Wires the window's two buttons to their commands: the constructor names the controls and hands
 * them over with click handlers keyed by name.
 */
#include "ui/MainForm.h"

#include <cstdlib>

#include "install/InstallCommand.h"

// Stays null until assigned from outside; the constructor does not set it.
TForm1* Form1 = nullptr;

TForm1::TForm1(framework::TFormOwner* owner) : TForm(owner, "TForm1") {
    Image1.SetName("Image1");
    Bevel1.SetName("Bevel1");
    BitBtn1.SetName("BitBtn1");
    BitBtn2.SetName("BitBtn2");
    // Both handlers capture this, so they must not be called after the form is destroyed.
    ReadStoredLayout({&Image1, &Bevel1, &BitBtn1, &BitBtn2},
                     {
                         {"BitBtn1Click", [this](framework::TObject* s) { BitBtn1Click(s); }},
                         {"BitBtn2Click", [this](framework::TObject* s) { BitBtn2Click(s); }},
                     });
}

void TForm1::BitBtn1Click(framework::TObject*) {
    install::InstallSkirmishMode();
}

// std::exit does not unwind the stack, so destructors of callers' local objects never run.
void TForm1::BitBtn2Click(framework::TObject*) {
    // No close query and no close notification: the process exit starts here.
    std::exit(0);
}
