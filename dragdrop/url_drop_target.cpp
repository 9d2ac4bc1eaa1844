/*
 * Receives OLE drag and drop for one window and passes dropped text on as a posted message, so the
 * drop returns without waiting for the window to handle it. Register ties the object to the window
 * and Unregister undoes that, with receiver_ telling whether there is still a window to serve. The
 * drag methods accept whatever is dragged; only Drop looks at the data.
 */
#include "dragdrop/url_drop_target.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace ov {

UrlDropTarget* UrlDropTarget::Register(HWND receiver) {
  UrlDropTarget* target = new (std::nothrow) UrlDropTarget;
  if (!target) return nullptr;
  target->AddRef();
  target->receiver_ = receiver;
  if (SUCCEEDED(CoLockObjectExternal(target, TRUE, FALSE))) (void)RegisterDragDrop(receiver, target);
  return target;
}

void UrlDropTarget::Unregister() {
  // A null receiver_ marks the target as already unregistered, which makes a second call, such as
  // the one from Release, do nothing.
  if (!receiver_) return;
  RevokeDragDrop(receiver_);
  CoLockObjectExternal(this, FALSE, TRUE);
  receiver_ = nullptr;
}

HRESULT UrlDropTarget::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
    *object = static_cast<IDropTarget*>(this);
    // COM's rule: each pointer handed out carries a reference that the caller must release.
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG UrlDropTarget::AddRef() { return static_cast<ULONG>(++references_); }

ULONG UrlDropTarget::Release() {
  // The result of the atomic decrement is kept, since reading references_ again could see another
  // thread's change.
  const LONG left = --references_;
  if (left == 0) {
    Unregister();
    delete this;
    return 0;
  }
  return static_cast<ULONG>(left);
}

HRESULT UrlDropTarget::DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) {
  if (effect) *effect = DROPEFFECT_LINK;
  return S_OK;
}

HRESULT UrlDropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
  if (effect) *effect = DROPEFFECT_LINK;
  return S_OK;
}

HRESULT UrlDropTarget::DragLeave() { return S_OK; }

HRESULT UrlDropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD*) {
  if (!data) return S_OK;
  data->AddRef();
  // Asks for ANSI text in a global memory block; a source without that form fails GetData and
  // nothing is posted.
  FORMATETC format{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (SUCCEEDED(data->GetData(&format, &medium))) {
    if (const char* text = static_cast<const char*>(GlobalLock(medium.hGlobal))) {
      // The text ends at its NUL or at the end of the memory block.
      const size_t capacity = GlobalSize(medium.hGlobal);
      const size_t length = strnlen(text, capacity);
      char* copy = static_cast<char*>(std::malloc(length + 1));
      if (copy) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
      }
      // Once posted, the copy belongs to the receiver; if posting fails it is freed here. Without
      // memory the message still goes out with a null pointer, and free accepts null.
      if (!receiver_ || !PostMessageA(receiver_, WM_URL_DROPPED, 0, reinterpret_cast<LPARAM>(copy)))
        std::free(copy);
      GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
  }
  data->Release();
  return S_OK;
}

}  // namespace ov
