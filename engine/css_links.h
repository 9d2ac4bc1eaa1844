// The links of a stylesheet: @import (its string and url() forms) and
// every url(), double-quoted, single-quoted or bare.  Comments and other
// strings are passed over; CSS escapes in a link are decoded before it is
// handed over, and a new link is written back escaped for its quoting.
//
//   FindCssLinks("@import 'a.css'; p{background:url(b.png)}", 0, sink, &edits);
//   // hands over "a.css" (Stylesheet) and "b.png" (CssResource)
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/link_spot.h"
#include "engine/text_edits.h"

namespace ov {

// Hands every link of `css` to `sink`; a rewrite becomes an edit of the
// range it was found in, at `base` plus its position in `css`.  `tag` is
// what the spots name as their tag ("style" for a stylesheet).
void FindCssLinks(std::string_view css, size_t base, LinkSink& sink, TextEdits* edits,
                  std::string_view tag = "style");

}  // namespace ov
