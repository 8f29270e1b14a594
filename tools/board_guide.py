"""What the maintainer's checks on real board packages share: the guide's words for a package,
the guide's paths moved into a scratch board, and the line printed for each step."""

import os
import re

GUIDE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "docs",
                     "boards.md")


def package_sections(package):
    """The guide's subsection "### PACKAGE" of section 2 (uploads) and of section 4 (listings)."""
    text = open(GUIDE, encoding="utf-8").read()
    part2 = text[text.index("## 2. "):text.index("## 3. ")]
    part4 = text[text.index("## 4. "):text.index("## Reading")]

    def subsection(part):
        start = part.index(f"### {package}\n")
        end = part.find("\n### ", start + 1)
        return part[start:end if end > 0 else len(part)]
    return subsection(part2), subsection(part4)


def localized(text, places):
    """TEXT with each (guide path, scratch path) of PLACES replaced where a path begins with
    the guide's, never inside another path."""
    for guide_path, here in places:
        text = re.sub(r"(?<![\w./-])" + re.escape(guide_path) + r"(?![\w.-])", lambda _: here,
                      text)
    return text


class Steps:
    """Prints a line per step, pass or FAIL with its evidence, and keeps the failed ones."""

    def __init__(self):
        self.failed = []

    def __call__(self, name, ok, evidence=""):
        print(("pass" if ok else "FAIL") + f"  {name}" + (f": {evidence}" if evidence else ""))
        if not ok:
            self.failed.append(name)

    def summary(self):
        print(f"{len(self.failed)} failed" + (": " + ", ".join(self.failed) if self.failed else ""))
        return 1 if self.failed else 0
