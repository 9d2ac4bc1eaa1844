// UrlDropTarget: accepts text dragged onto a window (a link, an address)
// and posts it to that window as message 0xD01 with a heap copy of the text
// in lParam (malloc'd; the receiver frees it; 0 when no copy could be made).
// Dragging anything over the window shows the link cursor.
//
//   UrlDropTarget* target = UrlDropTarget::Register(frame.hwnd());
//   ...
//   target->Unregister();
//   target->Release();
//
// OLE must be initialised on the window's thread (OleInitialize); OLE calls
// the target on that thread during its drag loop.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <atomic>
#include <cstdint>

namespace ov {

constexpr UINT WM_URL_DROPPED = 0xD01;

class UrlDropTarget final : public IDropTarget {
 public:
  // Creates the target with two references (the caller's and the one that
  // Release drops at the end), locks it for the system and registers it for
  // the window.  A failed lock or registration is not reported: the window
  // then accepts no drops.  Null only without memory.
  static UrlDropTarget* Register(HWND receiver);
  // Revokes the registration and unlocks the target; the receiver goes.
  void Unregister();

  HWND receiver() const { return receiver_; }
  LONG references() const { return references_.load(); }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IDropTarget
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

 private:
  UrlDropTarget() = default;
  ~UrlDropTarget() = default;

  std::atomic<LONG> references_{1};
  HWND receiver_ = nullptr;
};

}  // namespace ov
