// The link of a refresh instruction, the content of
// <meta http-equiv="refresh" content="5; url=next.htm">: the URL after the
// delay, with or without "url=" and quotes, as browsers read it.
#pragma once

#include <string_view>

#include "engine/link_spot.h"
#include "engine/text_edits.h"

namespace ov {

// Hands the URL of the (decoded) content text to `sink`, if it has one; a
// rewrite becomes an edit of `content`'s own positions.
void FindRefreshLink(std::string_view content, std::string_view tag, LinkSink& sink, TextEdits* edits);

}  // namespace ov
