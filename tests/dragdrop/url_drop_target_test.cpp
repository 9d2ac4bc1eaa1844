/*
 * Registers a drop target on a popup window, then plays OLE's part by calling the target's drag
 * methods directly: enter, over, leave and drop. A data object on the test's stack supplies the
 * text and counts the references taken on it and the requests for its data. A drop with text ends
 * in a posted message that carries a heap string, which the receiving window copies and frees once
 * the test pumps messages. OLE must be initialized before a window can be registered for drops,
 * and the fixture shuts it down only after the window is destroyed.
 */
#include "dragdrop/url_drop_target.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/framework/gui_test.h"

namespace ov {
namespace {

// A data object that offers one text as CF_TEXT in global memory, or no
// text at all.
class TextData final : public IDataObject {
 public:
  explicit TextData(const char* text) : text_(text ? text : ""), hasText_(text != nullptr) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The object lives on the stack, so Release counts down but never deletes. The count starts at
  // 1, and finding 1 again after a drop shows that AddRef and Release were balanced.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    // Counted before the format check, so a refused request counts too.
    ++asked;
    if (!hasText_ || format->cfFormat != CF_TEXT || !(format->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text_.size() + 1);
    std::memcpy(GlobalLock(memory), text_.c_str(), text_.size() + 1);
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    // With no release object, ReleaseStgMedium frees the block with GlobalFree, so the memory
    // belongs to whoever asked for it.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return hasText_ ? S_OK : DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

  LONG refs = 1;
  int asked = 0;

 private:
  std::string text_;
  bool hasText_;
};

// Receives the dropped texts.
class Receiver : public VWindow {
 public:
  Receiver() : VWindow(kKindChild) {}
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_URL_DROPPED) {
      char* text = reinterpret_cast<char*>(lParam);
      texts.push_back(text ? text : "<null>");
      // The message hands over ownership of the string. It is freed after the copy above, and free
      // accepts null.
      std::free(text);
      return 0;
    }
    return VWindow::DefaultProc(hwnd, msg, wParam, lParam);
  }
  std::vector<std::string> texts;
};

class DropTest : public testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    ASSERT_TRUE(receiver.Create(nullptr, nullptr, WS_POPUP, nullptr, nullptr, nullptr));
  }
  void TearDown() override {
    // A skipped SetUp returns before OLE and the window exist, so there is nothing of ours to
    // undo.
    if (!IsSkipped()) {
      receiver.Destroy();
      OleUninitialize();
    }
    GuiTest::TearDown();
  }
  Receiver receiver;
};

TEST_F(DropTest, ADropPostsAHeapCopyOfTheTextAndTheCursorIsAlwaysTheLink) {
  UrlDropTarget* target = UrlDropTarget::Register(receiver.hwnd());
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->receiver(), receiver.hwnd());
  // Registered for the window: registering another target fails.
  EXPECT_EQ(RegisterDragDrop(receiver.hwnd(), target), DRAGDROP_E_ALREADYREGISTERED);

  IUnknown* unknown = nullptr;
  ASSERT_EQ(target->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown, static_cast<IUnknown*>(target));
  unknown->Release();
  // Starts non-null, so the check below proves that a refused interface clears the pointer.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(target->QueryInterface(IID_IDataObject, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);

  TextData text("http://www.example.org/page.html");
  TextData none(nullptr);
  const POINTL at{10, 10};
  for (IDataObject* data : {static_cast<IDataObject*>(&text), static_cast<IDataObject*>(&none)}) {
    for (DWORD keys : {0ul, static_cast<unsigned long>(MK_CONTROL | MK_SHIFT)}) {
      DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
      EXPECT_EQ(target->DragEnter(data, keys, at, &effect), S_OK);
      EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_LINK));
      // Coming in as NONE and going out as LINK shows that the effect is set outright, not picked
      // from the effects offered.
      effect = DROPEFFECT_NONE;
      EXPECT_EQ(target->DragOver(keys, at, &effect), S_OK);
      EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_LINK));
    }
  }
  EXPECT_EQ(target->DragLeave(), S_OK);

  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->Drop(&text, 0, at, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));  // left as it came
  EXPECT_EQ(target->Drop(&none, 0, at, &effect), S_OK);    // no text: nothing posted
  // Both DragEnter calls with this object left its data alone; the one request came from Drop.
  EXPECT_EQ(none.asked, 1);
  EXPECT_EQ(text.refs, 1);  // every reference the drop took is given back
  EXPECT_EQ(none.refs, 1);
  // The text travels in a posted message, so it reaches the receiver only when the queue is
  // pumped.
  testing::PumpMessages();
  EXPECT_EQ(receiver.texts, (std::vector<std::string>{"http://www.example.org/page.html"}));

  target->Unregister();
  EXPECT_EQ(target->receiver(), nullptr);
  EXPECT_EQ(RegisterDragDrop(receiver.hwnd(), target), S_OK);  // the window is free again
  // Revoking gives back the reference OLE took when registering, which leaves two for the releases
  // below.
  RevokeDragDrop(receiver.hwnd());
  EXPECT_EQ(target->Release(), 1u);
  EXPECT_EQ(target->Release(), 0u);  // deleted
}

}  // namespace
}  // namespace ov
