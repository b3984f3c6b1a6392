#pragma once

#include <windows.h>

#include "framework/base/UniqueHandle.h"

namespace framework {

// The GDI and USER handles the windows and controls own or borrow.
struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const noexcept { ::DeleteObject(object); }
};
struct IconDeleter {
    void operator()(HICON icon) const noexcept { ::DestroyIcon(icon); }
};
struct MemoryDcDeleter {
    void operator()(HDC hdc) const noexcept { ::DeleteDC(hdc); }
};

using UniqueFont = UniqueHandle<HFONT, GdiObjectDeleter>;
using UniqueBitmap = UniqueHandle<HBITMAP, GdiObjectDeleter>;
using UniquePalette = UniqueHandle<HPALETTE, GdiObjectDeleter>;
using UniqueIcon = UniqueHandle<HICON, IconDeleter>;
using UniqueMemoryDc = UniqueHandle<HDC, MemoryDcDeleter>;

// A DC borrowed from a window with GetDC, given back with ReleaseDC.
class WindowDc {
  public:
    explicit WindowDc(HWND hwnd) : hwnd_(hwnd), hdc_(::GetDC(hwnd)) {}
    ~WindowDc() {
        if (hdc_)
            ::ReleaseDC(hwnd_, hdc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return hdc_; }

  private:
    HWND hwnd_;
    HDC hdc_;
};

// BeginPaint / EndPaint for one WM_PAINT.
class PaintDc {
  public:
    explicit PaintDc(HWND hwnd) : hwnd_(hwnd) { hdc_ = ::BeginPaint(hwnd, &paint_); }
    ~PaintDc() { ::EndPaint(hwnd_, &paint_); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    HDC get() const { return hdc_; }
    const PAINTSTRUCT& info() const { return paint_; }

  private:
    HWND hwnd_;
    HDC hdc_ = nullptr;
    PAINTSTRUCT paint_{};
};

// Selects an object into a DC for one scope and puts the previous one back.
class SelectedObject {
  public:
    SelectedObject(HDC hdc, HGDIOBJ object) : hdc_(hdc), old_(::SelectObject(hdc, object)) {}
    ~SelectedObject() { ::SelectObject(hdc_, old_); }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

  private:
    HDC hdc_;
    HGDIOBJ old_;
};

} // namespace framework
