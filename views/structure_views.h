// The mirror structure window, the other content of the main window's
// right-hand side: a list "Site's mirror structure" with a small toolbar
// and, beside it, the links host with "Input Links" over "Output Links".
// Nothing fills these lists yet; the window, its toolbar and its layout are
// there.
#pragma once

#include <windows.h>

#include "framework/image_list.h"
#include "framework/list_pane.h"
#include "framework/split_host.h"

namespace ov {

class VLinksHost : public VSplitHost {
 public:
  VLinksHost();
  bool PreCreateWindow(CREATESTRUCTA* cs) override;
  bool OnCreate() override;
  // The upper list gets half the height.
  LRESULT OnSize(int sizeType, int width, int height) override;
  LRESULT OnNotify(int id, NMHDR* nmhdr) override;

  VListPane& inputLinks() { return input_; }
  VListPane& outputLinks() { return output_; }

 private:
  VListPane input_;
  VListPane output_;
};

class VStructureHost : public VSplitHost {
 public:
  VStructureHost();
  bool PreCreateWindow(CREATESTRUCTA* cs) override;
  bool OnCreate() override;
  // The structure list gets four fifths of the width.
  LRESULT OnSize(int sizeType, int width, int height) override;
  LRESULT OnNotify(int id, NMHDR* nmhdr) override;

  VToolListPane& structurePane() { return structure_; }
  VLinksHost& linksHost() { return links_; }

 private:
  VToolListPane structure_;
  VLinksHost links_;
  VImageList images_;
};

}  // namespace ov
