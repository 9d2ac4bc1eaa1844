// The links of an HTML page: a small tolerant tokenizer, not an HTML
// parser, that finds the link attributes of a fixed set of tags, the
// url()s of style attributes and <style> blocks, the candidates of srcset
// and the URL of a refresh instruction, and hands each to a LinkSink.
//
//   FindHtmlLinks("<a href='x.htm'>", sink, &edits);  // hands over "x.htm"
//
// The rules:
// - a tag opens with "<" and a letter (or "</" and a letter for an end
//   tag) and runs to the first ">" outside a quoted value, as a browser
//   reads it, so `alt="next > page"` hides its ">"; any other "<" is text;
//   "<!" and "<?" run to the first ">", a comment from "<!--" to the first
//   "-->" searched from the "<", so "<!-->" is a whole comment; a tag or
//   quoted value with no end makes the rest of the page text; links in
//   comments and text are not followed, nor those of end tags;
// - a tag's name runs to the first blank, ">", "/" after its first byte, or
//   '"'; names longer than 31 bytes match nothing;
// - an attribute name runs to a blank, "/", "=" or ">"; an attribute without
//   "=" has no value and is an attribute of its own; blanks may stand around
//   "="; a value is double-quoted, single-quoted (to the same quote, or the
//   tag's end) or bare (to a blank or the tag's end);
// - character references in a value are decoded before it is handed over; a
//   value longer than 255 bytes once decoded (or with a NUL) is handed over
//   as cut;
// - only the first attribute of each name counts; tag and attribute names
//   are matched ignoring ASCII case; the first row of the link table whose
//   tags hold the tag's name gives its links, in the row's order, then the
//   style attribute of any tag;
// - the text of a <style> element, to its "</style", is read as CSS;
// - a rewrite replaces the value in its own place, escaped for its quoting.
#pragma once

#include <string_view>

#include "engine/link_spot.h"
#include "engine/text_edits.h"

namespace ov {

void FindHtmlLinks(std::string_view page, LinkSink& sink, TextEdits* edits);

}  // namespace ov
