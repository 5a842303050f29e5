"""Runs every example of quelbor-render --check-timing and --compare-blocks shown in the given
Markdown files and checks that the tool prints what the page says, so that its figures stay true.

An example is a fenced block whose first line is "$ build/quelbor-render --check-timing ..." or
"$ build/quelbor-render --compare-blocks ...";
the lines after it are the output. "build/" stands for the build folder given here. Each page
given must hold at least one example, so that a page rewritten without them is noticed.

    PrintedExamples.py SOURCE_DIR BUILD_DIR PAGE.md...
"""
import re
import shlex
import subprocess
import sys

source_dir, build_dir, *pages = sys.argv[1:]
if not pages:
    sys.exit("usage: PrintedExamples.py SOURCE_DIR BUILD_DIR PAGE.md...")
failed = False
for page in pages:
    text = open(page, encoding="utf-8").read()
    examples = re.findall(
        r"```\n\$ (build/quelbor-render --(?:check-timing|compare-blocks)[^\n]*)\n(.*?)```",
        text, re.S)
    if not examples:
        sys.exit(f"{page}: no example of --check-timing or --compare-blocks found")
    for command, shown in examples:
        arguments = [build_dir + a[len("build"):] if a.startswith("build/") else a
                     for a in shlex.split(command)]
        printed = subprocess.run(arguments, cwd=source_dir, capture_output=True, text=True).stdout
        if printed != shown:
            failed = True
            print(f"{page}: the example `{command}` now prints:\n{printed}", file=sys.stderr)
sys.exit(1 if failed else 0)
