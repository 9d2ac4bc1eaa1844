/*
 * Keeps at most one image list alive: each load destroys the previous handle first, and the
 * destructor frees the last.
 */
#include "framework/image_list.h"

#include "framework/application.h"

namespace ov {

VImageList::~VImageList() {
  if (list_) ImageList_Destroy(list_);
}

bool VImageList::Load(int bitmapId, int width, COLORREF mask) {
  if (list_) ImageList_Destroy(list_);
  // After a failed load the handle is null and Count gives 0.
  list_ = ImageList_LoadImageA(AppResourceInstance(), MAKEINTRESOURCEA(bitmapId), width, 0, mask, IMAGE_BITMAP,
                               LR_CREATEDIBSECTION);
  return list_ != nullptr;
}

int VImageList::Count() const { return list_ ? ImageList_GetImageCount(list_) : 0; }

}  // namespace ov
