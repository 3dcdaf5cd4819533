#!/usr/bin/env python3
"""Writes the three export tables of the emulated DLLs, 16-bit modules and
COM interfaces from their rows in windows/core/export_rows.txt, binding the
rows listed in windows/thunks/bound_rows.txt to their thunks:

    scripts/export_tables.py windows/core/export_rows.txt export_tables.inc \
        [--bound windows/thunks/bound_rows.txt]

Each group line states how many rows and handlers it has; the table totals
below are the counts the rest of the system is built against. Any token
outside the grammar, a count that does not match, a 16-bit row without an
ordinal or a flag naming a row that does not exist stops the build with a
message naming the group or row; so does a bound row that is missing, has
no handler in the rows. A body whose
argument count differs from the row's fails when the table is compiled.

A flag line "group Row/n..." gives rows that the stated counts list without
a handler one taking n argument words; it is applied after the counts are
checked, and a row that is missing or already has a handler stops the build.

A bound row calls the body named after it, except that a row ending in A or
W whose twin also has a handler calls the pair's template XxxAW<false> or
XxxAW<true>, and that a line "group row = body" names the row's body.

COM rows are bound by name: "com name..." binds every row of the COM table
that bears the name and has a handler, in whichever interfaces it stands,
and "com name = body" names their body. A name is one method, so its rows
share one thunk; a name that no handler row bears, or whose rows differ in
their argument counts, stops the build.
"""

import re
import sys

TABLES = [
    # heading, name, groups, rows, rows with a handler, ordinals required
    ("32-bit DLL table (`api_table32`):", "api_table32", 21, 2072, 723, False),
    ("16-bit module table (`api_table16`):", "api_table16", 10, 994, 224, True),
    ("COM interface table (`com_api_table`); each group is one interface, its rows in vtable order:",
     "com_api_table", 44, 862, 343, False),
]

QUIET = 1
CALLER_POPS = 2
CONSTANT = 4
HEADER_ORDINAL = 0xFFFF

GROUP = re.compile(r"- `([^`]+)` \((\d+) rows, (\d+) with a handler\):(.*)$")
ROW = re.compile(r"([A-Za-z_][A-Za-z0-9_]*)(?:#(\d+))?(?:/(\d+)(\*)|=([0-9A-F]+h|\d+))?$")


class BadRows(Exception):
    pass


def parse_value(text):
    return int(text[:-1], 16) if text.endswith("h") else int(text)


def parse_group(line, needs_ordinal):
    match = GROUP.match(line)
    if not match:
        raise BadRows("malformed group line: %s" % line[:60])
    name, stated_rows, stated_handlers, body = match.group(1), int(match.group(2)), int(match.group(3)), match.group(4)
    rows = []
    handlers = 0
    for token in body.split():
        row = ROW.match(token)
        if not row:
            raise BadRows("group %s: row %r does not match name[#ordinal][/n*|=v]" % (name, token))
        ordinal = int(row.group(2) or 0)
        if needs_ordinal and ordinal == 0:
            raise BadRows("group %s: 16-bit row %s has no ordinal" % (name, token))
        if ordinal >= HEADER_ORDINAL:
            raise BadRows("group %s: row %s has an ordinal out of range" % (name, token))
        args, flags = 0, 0
        if row.group(3) is not None:
            args = int(row.group(3))
            handlers += 1
        elif row.group(5) is not None:
            args = parse_value(row.group(5))
            flags = CONSTANT
        if args > 0xFFFF:
            raise BadRows("group %s: row %s has a value out of range" % (name, token))
        rows.append({"name": row.group(1), "args": args, "flags": flags, "ordinal": ordinal,
                     "handler": row.group(3) is not None})
    if len(rows) != stated_rows or handlers != stated_handlers:
        raise BadRows("group %s: %d rows with %d handlers, stated %d with %d" %
                      (name, len(rows), handlers, stated_rows, stated_handlers))
    header = {"name": name, "args": 0, "flags": 0, "ordinal": HEADER_ORDINAL}
    return {"header": header, "rows": rows, "handlers": handlers}


def add_handlers(groups, line):
    words = line.split()
    group = groups.get(words[0])
    if group is None or len(words) < 2:
        raise BadRows("malformed flag line: %s" % line)
    for token in words[1:]:
        match = re.fullmatch(r"([A-Za-z_][A-Za-z0-9_]*)/(\d+)", token)
        if not match:
            raise BadRows("group %s: handler %r is not name/n" % (words[0], token))
        rows = [row for row in group["rows"] if row["name"] == match.group(1)]
        if not rows:
            raise BadRows("group %s: handler line names no row %s" % (words[0], match.group(1)))
        for row in rows:
            if row["handler"]:
                raise BadRows("group %s: row %s already has a handler" % (words[0], match.group(1)))
            row["args"] = int(match.group(2))
            row["handler"] = True
        group["handlers"] += 1


def apply_flag(groups, line):
    words = line.split()
    kinds = {"quiet": QUIET, "caller-pops": CALLER_POPS}
    if words and words[0] in groups and words[0] not in kinds:
        return
    if len(words) < 2 or words[0] not in kinds:
        raise BadRows("malformed flag line: %s" % line)
    flag = kinds[words[0]]
    group = groups.get(words[1])
    if group is None:
        raise BadRows("flag line names no group %s" % words[1])
    if len(words) == 2:
        group["header"]["flags"] |= flag
        return
    for name in words[2:]:
        matches = [row for row in group["rows"] if row["name"] == name]
        if not matches:
            raise BadRows("group %s: flag line names no row %s" % (words[1], name))
        for row in matches:
            row["flags"] |= flag


def parse(text):
    tables = {heading: [] for heading, *_ in TABLES}
    current = None
    flag_lines = []
    in_flags = False
    for raw in text.splitlines():
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        if line == "flags:":
            in_flags = True
        elif in_flags:
            flag_lines.append(line)
        elif line in tables:
            current = line
        elif current is None:
            raise BadRows("row line before any table heading: %s" % line[:60])
        else:
            needs_ordinal = next(t[5] for t in TABLES if t[0] == current)
            tables[current].append(parse_group(line, needs_ordinal))
    by_name = {}
    for groups in tables.values():
        for group in groups:
            by_name.setdefault(group["header"]["name"], group)
    for line in flag_lines:
        apply_flag(by_name, line)
    for heading, name, group_count, row_count, handler_count, _ in TABLES:
        groups = tables[heading]
        rows = sum(len(g["rows"]) for g in groups)
        handlers = sum(g["handlers"] for g in groups)
        if (len(groups), rows, handlers) != (group_count, row_count, handler_count):
            raise BadRows("table %s: %d groups, %d rows, %d with handlers; expected %d, %d, %d" %
                          (name, len(groups), rows, handlers, group_count, row_count, handler_count))
    for line in flag_lines:
        words = line.split()
        if words and words[0] in by_name and words[0] not in ("quiet", "caller-pops"):
            add_handlers(by_name, line)
    return [(name, tables[heading]) for heading, name, *_ in TABLES]


def body_of(group, row):
    name = row["name"]
    if "body" in row:
        return row["body"]
    if name[-1] in "AW":
        twin = name[:-1] + ("W" if name[-1] == "A" else "A")
        if any(other["name"] == twin and other["handler"] for other in group["rows"]):
            return "%sAW<%s>" % (name[:-1], "true" if name[-1] == "W" else "false")
    return name


def parse_bound_line(raw, words):
    """The names of a bound-row line and the body the "= body" form gives."""
    if "=" not in words:
        return words[1:], None
    if len(words) != 4 or words[2] != "=" or not re.fullmatch(r"[A-Za-z_]\w*", words[3]):
        raise BadRows("bound row line is not \"group row = body\": %s" % raw.strip())
    return [words[1]], words[3]


def mark_bound(rows, body):
    for row in rows:
        row["bound"] = True
        if body is not None:
            row["body"] = body


def bind_com(groups, names, body):
    for name in names:
        matches = [row for group in groups for row in group["rows"] if row["name"] == name and row["handler"]]
        if not matches:
            named = any(row["name"] == name for group in groups for row in group["rows"])
            raise BadRows("COM row %s %s" % (name, "has no handler in the rows" if named else "does not exist"))
        counts = sorted({row["args"] for row in matches})
        if len(counts) > 1:
            raise BadRows("COM rows %s take %s argument dwords: one body cannot serve them" %
                          (name, " and ".join(str(count) for count in counts)))
        mark_bound(matches, body)


def bind(tables, text):
    """Marks the listed rows bound: "group row row..." or "group row = body"
    per line, "com" for the COM table."""
    by_table = dict(tables)
    thunked = {g["header"]["name"]: g for name in ("api_table32", "api_table16") for g in by_table[name]}
    for group in by_table["api_table16"]:
        group["sixteen_bit"] = True
    for raw in text.splitlines():
        words = raw.split("#", 1)[0].split()
        if not words:
            continue
        if len(words) < 2:
            raise BadRows("bound row line names no row: %s" % raw.strip())
        names, body = parse_bound_line(raw, words)
        if words[0] == "com":
            bind_com(by_table["com_api_table"], names, body)
            continue
        group = thunked.get(words[0])
        if group is None:
            raise BadRows("bound rows name no group %s" % words[0])
        for name in names:
            matches = [row for row in group["rows"] if row["name"] == name and row["handler"]]
            if not matches:
                named = any(row["name"] == name for row in group["rows"])
                raise BadRows("group %s: bound row %s %s" %
                              (words[0], name, "has no handler in the rows" if named else "does not exist"))
            mark_bound(matches, body)


def handler_of(group, row):
    if not row.get("bound"):
        return "nullptr"
    if group.get("sixteen_bit"):
        # A 16-bit body bears the row's name: there are no A/W pairs.
        return "&windows_process_t::call16<%d, &windows_process_t::%s>" % (row["args"], row.get("body", row["name"]))
    return "&windows_process_t::call32<%d, &windows_process_t::%s>" % (row["args"], body_of(group, row))


def render(tables):
    out = ["// Generated by scripts/export_tables.py from windows/core/export_rows.txt; do not edit.", ""]
    for name, groups in tables:
        out.append("const api_table_entry_t %s[] = {" % name)
        for group in groups:
            for row in [group["header"]] + group["rows"]:
                out.append('    {"%s", %d, %d, 0x%X, 0, %s},' %
                           (row["name"], row["args"], row["flags"], row["ordinal"], handler_of(group, row)))
        out.append("    {nullptr, 0, 0, 0, 0, nullptr},")
        out.append("};")
        out.append("")
    return "\n".join(out)


def main():
    arguments = sys.argv[1:]
    bound = None
    if len(arguments) == 4 and arguments[2] == "--bound":
        bound = arguments[3]
        arguments = arguments[:2]
    if len(arguments) != 2:
        sys.stderr.write("usage: export_tables.py <export_rows.txt> <output.inc> [--bound <bound_rows.txt>]\n")
        return 2
    with open(arguments[0], encoding="utf-8") as source:
        text = source.read()
    source_name = arguments[0]
    try:
        tables = parse(text)
        if bound is not None:
            source_name = bound
            with open(bound, encoding="utf-8") as listed:
                bind(tables, listed.read())
    except BadRows as error:
        sys.stderr.write("%s: %s\n" % (source_name, error))
        return 1
    with open(arguments[1], "w", encoding="utf-8") as output:
        output.write(render(tables))
    return 0


if __name__ == "__main__":
    sys.exit(main())
