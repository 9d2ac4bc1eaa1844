#!/usr/bin/env python3
"""Writes the manual page ottervane(1) from the tool's own --help texts.

    make_manpage.py TOOL VERSION OUT

Runs `TOOL --help`, reads the command names from its "Commands:" list, runs
`TOOL COMMAND --help` for each and turns the texts into roff: the synopsis
from the "Usage:" lines, the commands with their descriptions, and each
option once, in the order the texts first name it.  The page holds nothing
that the help texts do not say, so it cannot drift from the tool.
"""

import re
import subprocess
import sys

# "  TERM   description": a term, two or more spaces, the description.
ITEM = re.compile(r"^  (\S(?:.*?\S)?)(?:\s{2,}(\S.*))?$")
# A line indented far enough to continue the description above it.
CONTINUATION = re.compile(r"^\s{4,}(\S.*)$")


def roff(text):
    """Text escaped for roff: backslashes, minus signs and a leading dot or quote."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def term_roff(term):
    """An option term in bold with its argument in italics: --top URL."""
    head, _, rest = term.partition(" ")
    out = "\\fB" + roff(head) + "\\fR"
    if rest:
        out += " \\fI" + roff(rest) + "\\fR"
    return out


def help_text(tool, *args):
    result = subprocess.run([tool, *args, "--help"], capture_output=True, text=True, check=True)
    return result.stdout


class HelpText:
    """One help text cut into its parts: the usage line, the description
    (the lines up to the first blank one) and the titled sections with their
    items, nested items and notes."""

    def __init__(self, text):
        lines = text.rstrip("\n").split("\n")
        if not lines or not lines[0].startswith("Usage: "):
            raise ValueError("a help text starts with 'Usage: '")
        self.usage = lines[0][len("Usage: "):]
        self.description = []
        self.sections = []  # [title, [entry]]; entry = ("item", term, [text], [nested]) | ("note", text)
        self.trailer = []  # untitled paragraph lines after the sections
        i = 1
        while i < len(lines) and lines[i].strip():
            self.description.append(lines[i])
            i += 1
        section = None
        for line in lines[i:]:
            if not line.strip():
                section = None
                continue
            if not line.startswith(" ") and line.endswith(":"):
                section = [line[:-1], []]
                self.sections.append(section)
                continue
            if section is None:
                self.trailer.append(line)
                continue
            entries = section[1]
            continued = CONTINUATION.match(line)
            if continued and entries and entries[-1][0] == "item":
                inner = ITEM.match("  " + continued.group(1))
                nested = entries[-1][3]
                if inner and inner.group(2):
                    nested.append((inner.group(1), inner.group(2)))
                elif nested:
                    # Once a nested list began, a continuation belongs to
                    # its last item, not to the option above the list.
                    nested[-1] = (nested[-1][0], nested[-1][1] + " " + continued.group(1))
                else:
                    entries[-1][2].append(continued.group(1))
                continue
            item = ITEM.match(line)
            if item:
                entries.append(("item", item.group(1), [item.group(2) or ""], []))
            elif entries and entries[-1][0] == "note":
                entries[-1] = ("note", entries[-1][1] + " " + line)
            else:
                entries.append(("note", line))


def write_item(out, term, text, nested):
    out.append(".TP")
    out.append(term)
    out.append(roff(" ".join(part for part in text if part)))
    if nested:
        out.append(".RS")
        for inner_term, inner_text in nested:
            out.append(".TP")
            out.append("\\fB" + roff(inner_term) + "\\fR")
            out.append(roff(inner_text))
        out.append(".RE")


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_manpage.py TOOL VERSION OUT")
    tool, version, path = sys.argv[1:]
    top = HelpText(help_text(tool))
    commands = [entry for section in top.sections if section[0] == "Commands" for entry in section[1]
                if entry[0] == "item"]
    if not commands:
        sys.exit("make_manpage.py: the tool's --help lists no commands")
    names = [entry[1].split()[0] for entry in commands]
    texts = {name: HelpText(help_text(tool, name)) for name in names}

    out = ['.TH OTTERVANE 1 "" "ottervane ' + roff(version) + '" "User Commands"']
    out.append(".SH NAME")
    summary = top.description[0] if top.description else ""
    out.append("ottervane \\- " + roff(summary[:1].lower() + summary[1:].rstrip(".")))

    out.append(".SH SYNOPSIS")
    out.append(".nf")
    for name in names:
        out.append(roff(texts[name].usage))
    out.append(".fi")

    out.append(".SH DESCRIPTION")
    out.append(roff(" ".join(top.description)))
    exit_status = []
    for line in top.trailer:
        if line.startswith("Exit status:") or exit_status:
            exit_status.append(line)
    notes = [line for line in top.trailer if line not in exit_status]
    if notes:
        out.append(".PP")
        out.append(roff(" ".join(notes)))

    out.append(".SH COMMANDS")
    for entry, name in zip(commands, names):
        out.append(".TP")
        out.append("\\fB" + roff(name) + "\\fR" + (" \\fI" + roff(entry[1][len(name) + 1:]) + "\\fR"
                                                   if entry[1] != name else ""))
        text = texts[name]
        out.append(roff(" ".join(text.description) if text.description else " ".join(entry[2])))

    # Each option section once, with every option and note that any command
    # lists under it, in the order they first appear.
    merged = {}
    for name in names:
        for title, entries in texts[name].sections:
            seen = merged.setdefault(title, ({}, []))
            for entry in entries:
                key = entry[1]
                if key not in seen[0]:
                    seen[0][key] = entry
                    seen[1].append(entry)
    for title, (_, entries) in merged.items():
        out.append(".SH " + roff(title.upper()))
        for entry in entries:
            if entry[0] == "item":
                write_item(out, term_roff(entry[1]), entry[2], entry[3])
            else:
                out.append(".PP")
                out.append(roff(entry[1]))

    if exit_status:
        out.append(".SH EXIT STATUS")
        first = exit_status[0][len("Exit status:"):].strip()
        out.append(roff(" ".join([first] + exit_status[1:])))

    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
