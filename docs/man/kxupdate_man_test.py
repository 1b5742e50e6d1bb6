#!/usr/bin/env python3
"""kxupdate(1) and the tool's own help stay in step.

For every command that 'kxupdate help' lists (and the parents of
subcommands), the man page has a subsection of that name whose '.It Fl'
items are exactly the options of 'kxupdate help COMMAND', and whose synopsis
names the options of the help's synopsis; the options of every command match
the man page's "Options of every command". The pages must also render
without a groff warning.

usage: kxupdate_man_test.py KXUPDATE KXUPDATE_PAGE [OTHER_PAGE ...]
"""
import re
import subprocess
import sys

GLOBAL_HEADING = "options of every command:"
GLOBAL_SUBSECTION = "Options of every command"


def run_help(kxupdate, *command):
    done = subprocess.run([kxupdate, "--lang", "en", "help", *command],
                          capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        raise SystemExit(f"kxupdate help {' '.join(command)} exited {done.returncode}: {done.stderr}")
    return done.stdout


def options_in(text):
    """The option names (-o, --out) that begin the indented lines of a help text."""
    found = set()
    for line in text.splitlines():
        match = re.match(r"^\s+(-[\w-]+(?:,\s*-[\w-]+)*)", line)
        if match:
            found.update(name.strip() for name in match.group(1).split(","))
    return found


def synopsis_options(synopsis):
    return set(re.findall(r"(?<![\w-])(--?[a-z][\w-]*)", synopsis))


def help_commands(kxupdate):
    """The commands of 'kxupdate help': their words up to the first argument."""
    text = run_help(kxupdate)
    listed = text.split("commands:\n", 1)[1].split(GLOBAL_HEADING, 1)[0]
    commands = []
    for line in listed.splitlines():
        match = re.match(r"^  ([a-z]+(?: [a-z]+)*)(?: |$)", line)
        if match:
            commands.append(match.group(1))
            parent = match.group(1).split(" ")[0]
            if parent != match.group(1) and parent not in commands:
                commands.append(parent)
    return commands


def help_of(kxupdate, command):
    """(synopsis options, own options, options of every command) of one command."""
    text = run_help(kxupdate, *command.split(" "))
    own, shared = text.split(GLOBAL_HEADING, 1)
    synopsis = own.split("\n\n", 1)[0]
    return synopsis_options(synopsis), options_in(own), options_in(shared)


def man_subsections(page):
    """Subsection title -> (synopsis options, '.It Fl' options)."""
    sections = {}
    current = None
    in_synopsis = False
    for line in open(page, encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith(".Sh "):
            current = None
        elif line.startswith(".Ss "):
            current = line[4:].strip()
            sections[current] = (set(), set())
            in_synopsis = True
        elif current is None:
            continue
        elif line == ".Pp" or line.startswith(".Bl"):
            in_synopsis = False
        elif in_synopsis:
            sections[current][0].update("-" + name for name in re.findall(r"\bFl (\S+)", line))
        elif line.startswith(".It ") and re.match(r"\.It Fl ", line):
            sections[current][1].update("-" + name for name in re.findall(r"\bFl (\S+)", line))
    return sections


def groff_warnings(page):
    done = subprocess.run(["groff", "-mandoc", "-ww", "-z", "-Tutf8", page],
                          capture_output=True, text=True, timeout=60)
    return done.stderr.strip() or ("" if done.returncode == 0 else f"groff exited {done.returncode}")


def main():
    kxupdate, page, *others = sys.argv[1:]
    failures = []
    sections = man_subsections(page)

    commands = help_commands(kxupdate)
    if not commands:
        failures.append("'kxupdate help' lists no commands")
    shared_help = None
    for command in commands:
        synopsis, own, shared = help_of(kxupdate, command)
        shared_help = shared if shared_help is None else shared_help
        if command not in sections:
            failures.append(f"the man page has no subsection '.Ss {command}'")
            continue
        man_synopsis, man_own = sections[command]
        if man_own != own:
            failures.append(f"{command}: help lists {sorted(own)}, the man page {sorted(man_own)}")
        if man_synopsis != synopsis:
            failures.append(f"{command}: help's synopsis names {sorted(synopsis)}, "
                            f"the man page's {sorted(man_synopsis)}")
    extra = set(sections) - set(commands) - {GLOBAL_SUBSECTION}
    if extra:
        failures.append(f"the man page describes commands help does not list: {sorted(extra)}")

    man_shared = sections.get(GLOBAL_SUBSECTION, (set(), set()))[1]
    if shared_help is not None and man_shared != shared_help:
        failures.append(f"options of every command: help lists {sorted(shared_help)}, "
                        f"the man page {sorted(man_shared)}")

    for each in [page, *others]:
        warnings = groff_warnings(each)
        if warnings:
            failures.append(f"groff warns about {each}:\n{warnings}")

    for failure in failures:
        print(failure, file=sys.stderr)
    if not failures:
        print(f"{len(commands)} commands and the options of every command match")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
