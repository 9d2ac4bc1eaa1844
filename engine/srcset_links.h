// The links of a srcset attribute: every candidate's URL ("a.png 1x,
// b.png 2x", "s.jpg 480w, l.jpg 1080w"), read as browsers split the list.
#pragma once

#include <string_view>

#include "engine/link_spot.h"
#include "engine/text_edits.h"

namespace ov {

// Hands every candidate URL of the (decoded) srcset text to `sink` as a
// picture of `tag`; rewrites become edits of `srcset`'s own positions.
void FindSrcsetLinks(std::string_view srcset, std::string_view tag, LinkSink& sink, TextEdits* edits);

}  // namespace ov
