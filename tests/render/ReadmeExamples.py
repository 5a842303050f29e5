"""Runs every example of quelbor-render --compare-blocks shown in the README and checks that
the tool prints what the README says, so that its figures stay true.

An example is a fenced block whose first line is "$ build/quelbor-render --compare-blocks ...";
the lines after it are the output. "build/" stands for the build folder given here.

    ReadmeExamples.py README.md SOURCE_DIR BUILD_DIR
"""
import re
import shlex
import subprocess
import sys

readme, source_dir, build_dir = sys.argv[1:4]
text = open(readme, encoding="utf-8").read()
examples = re.findall(r"```\n\$ (build/quelbor-render --compare-blocks[^\n]*)\n(.*?)```", text, re.S)
if not examples:
    sys.exit(f"{readme}: no example of --compare-blocks found")
failed = False
for command, shown in examples:
    arguments = [build_dir + a[len("build"):] if a.startswith("build/") else a
                 for a in shlex.split(command)]
    printed = subprocess.run(arguments, cwd=source_dir, capture_output=True, text=True).stdout
    if printed != shown:
        failed = True
        print(f"{readme}: the example `{command}` now prints:\n{printed}", file=sys.stderr)
sys.exit(1 if failed else 0)
