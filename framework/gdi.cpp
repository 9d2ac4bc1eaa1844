/*
 * Pairs each way of getting a GDI handle with its matching release; the derived DC destructors
 * restore the saved state, give the DC back and null dc_, so that ~VDC finds nothing left to do.
 */
#include "framework/gdi.h"

namespace ov {

VDC::~VDC() {
  ReleaseState();
  if (owned_ && dc_) DeleteDC(dc_);
  dc_ = nullptr;
}

void VDC::SaveState() {
  // Only the first save counts; 0 means that no state is held.
  if (dc_ && !savedState_) savedState_ = SaveDC(dc_);
}

void VDC::ReleaseState() {
  if (dc_ && savedState_) RestoreDC(dc_, savedState_);
  savedState_ = 0;
}

VPaintDC::VPaintDC(HWND hwnd) : hwnd_(hwnd) {
  dc_ = BeginPaint(hwnd, &ps_);
}

VPaintDC::~VPaintDC() {
  ReleaseState();
  if (dc_) EndPaint(hwnd_, &ps_);
  dc_ = nullptr;
}

VClientDC::VClientDC(HWND hwnd) : hwnd_(hwnd) {
  dc_ = GetDC(hwnd);
}

VClientDC::~VClientDC() {
  ReleaseState();
  if (dc_) ReleaseDC(hwnd_, dc_);
  dc_ = nullptr;
}

void VGdiObject::Reset(HGDIOBJ object, bool owned) {
  if (object_ && owned_) DeleteObject(object_);
  object_ = object;
  owned_ = owned;
}

bool VBitmap::Load(HINSTANCE instance, int id) {
  HBITMAP bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(id));
  if (!bitmap) return false;
  Adopt(bitmap);
  return true;
}

void VBitmap::Adopt(HBITMAP bitmap) {
  Reset(bitmap, true);
  // Cleared first, so a null bitmap leaves no old dimensions behind.
  info_ = BITMAP{};
  if (bitmap) GetObjectA(bitmap, sizeof(info_), &info_);
}

}  // namespace ov
