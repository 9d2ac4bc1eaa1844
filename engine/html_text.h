// Attribute values of HTML as text: character references decoded the way a
// browser reads them in an attribute, and text escaped for the quoting of
// the attribute it is written into.
//
//   DecodeAttribute("a.php?x=1&amp;y=2", &s);          // "a.php?x=1&y=2"
//   EscapeAttribute("a.php?x=1&y=2", AttributeQuote::Double)  // "a.php?x=1&amp;y=2"
#pragma once

#include <string>
#include <string_view>

namespace ov {

enum class AttributeQuote : unsigned char { Double, Single, None };

// Decodes numeric references (&#38; &#x26;, with or without ";") and the
// named ones a URL may hold (&amp; &lt; &gt; &quot; &apos; &nbsp;).  As in an
// attribute, a name written without ";" stays text when a letter, a digit
// or "=" follows it ("&copy=2" in a query).  Returns `raw` itself when it
// holds no "&", else the decoded text in *scratch.
std::string_view DecodeAttribute(std::string_view raw, std::string* scratch);

// The text written as the value of an attribute with that quoting: "&",
// ">" (which ends a tag) and the quote become references; an unquoted value that would not survive
// unquoted (blanks, quotes, "=", "<", ">", "`", or empty) is written in
// double quotes instead.  Text that needs none of it is given back as it
// came, without a copy.
std::string EscapeAttribute(std::string text, AttributeQuote quote);

}  // namespace ov
