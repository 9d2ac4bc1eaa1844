// VImageList: an owned image list cut from a bitmap resource, with a mask
// colour that shows as transparent; list views take it as their small
// images.
//
//   VImageList states;
//   states.Load(1034, 16, RGB(0, 128, 128));
//   list.SetSmallImages(states);   // the list does not own it
#pragma once

#include <windows.h>
// The common-control headers need the types above.
#include <commctrl.h>

namespace ov {

class VImageList {
 public:
  VImageList() = default;
  ~VImageList();
  VImageList(const VImageList&) = delete;
  VImageList& operator=(const VImageList&) = delete;

  // Cuts the bitmap (from the application's resource instance) into
  // images `width` pixels wide; false when it does not load.
  bool Load(int bitmapId, int width, COLORREF mask);
  HIMAGELIST handle() const { return list_; }
  int Count() const;

 private:
  HIMAGELIST list_ = nullptr;
};

}  // namespace ov
