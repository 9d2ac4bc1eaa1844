// Small owners of GDI handles: device contexts, pens and brushes, bitmaps
// and the selection of an object into a DC.  Each releases what it owns in
// its destructor.
#pragma once

#include <windows.h>

namespace ov {

// A device context.  An owned DC is deleted (DeleteDC) on destruction; a
// saved state, when there is one, is restored first.
class VDC {
 public:
  VDC() = default;
  explicit VDC(HDC dc, bool owned = false) : dc_(dc), owned_(owned) {}
  virtual ~VDC();
  VDC(const VDC&) = delete;
  VDC& operator=(const VDC&) = delete;

  HDC dc() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }
  // SaveDC now, RestoreDC before release.
  void SaveState();

 protected:
  // Restores the saved state and forgets the handle without deleting it.
  void ReleaseState();
  HDC dc_ = nullptr;
  bool owned_ = false;
  int savedState_ = 0;
};

// BeginPaint in the constructor, EndPaint in the destructor.
class VPaintDC final : public VDC {
 public:
  explicit VPaintDC(HWND hwnd);
  ~VPaintDC() override;
  const PAINTSTRUCT& paint() const { return ps_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
};

// GetDC in the constructor, ReleaseDC in the destructor.
class VClientDC final : public VDC {
 public:
  explicit VClientDC(HWND hwnd);
  ~VClientDC() override;
  HWND window() const { return hwnd_; }

 private:
  HWND hwnd_;
};

// A pen, brush or bitmap handle; deleted on destruction when owned (stock
// objects are not).
class VGdiObject {
 public:
  VGdiObject() = default;
  explicit VGdiObject(HGDIOBJ object, bool owned = true) : object_(object), owned_(owned) {}
  virtual ~VGdiObject() { Reset(); }
  VGdiObject(const VGdiObject&) = delete;
  VGdiObject& operator=(const VGdiObject&) = delete;

  void Reset(HGDIOBJ object = nullptr, bool owned = true);
  HGDIOBJ get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  HGDIOBJ object_ = nullptr;
  bool owned_ = false;
};

// A bitmap and its description (all zero while none is loaded).
class VBitmap final : public VGdiObject {
 public:
  // LoadBitmap from the instance; false when there is no such bitmap.
  bool Load(HINSTANCE instance, int id);
  void Adopt(HBITMAP bitmap);
  HBITMAP handle() const { return static_cast<HBITMAP>(get()); }
  const BITMAP& info() const { return info_; }

 private:
  BITMAP info_{};
};

// Selects an object into a DC and the previous one back on destruction.
class VSelection {
 public:
  VSelection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~VSelection() {
    if (previous_) SelectObject(dc_, previous_);
  }
  VSelection(const VSelection&) = delete;
  VSelection& operator=(const VSelection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace ov
