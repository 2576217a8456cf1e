"""Collects the rows the benchmark scripts write with --rows FILE and prints one table.

Usage: python3 bench/table.py FILE...

A row is one JSON object a line:
  figure            what was measured
  unit              of the values ("ms", "MiB", "s", "" for counts)
  values            Tallowby's value in each run
  reference         what it is measured against, or null
  reference_values  the reference's value in each run, measured side by side, or null
  goal              null, or {"text": shown, "on": "ratio" | "median" | "max",
                    "op": "<=" | "<" | ">=", "limit": number}
"""

import json
import statistics
import sys

OPERATORS = {"<=": lambda a, b: a <= b, "<": lambda a, b: a < b, ">=": lambda a, b: a >= b}
COLUMNS = ("figure", "Tallowby median (min-max)", "reference median (min-max)", "ratio", "goal",
           "met?")


def row(figure, unit, values, reference=None, reference_values=None, goal=None):
    return {"figure": figure, "unit": unit, "values": list(values), "reference": reference,
            "reference_values": list(reference_values) if reference_values else None,
            "goal": goal}


def goal(text, on, op, limit):
    return {"text": text, "on": on, "op": op, "limit": limit}


def append_rows(path, rows):
    """Adds the rows to the file, for table.py to print later; nothing without a path."""
    if not path:
        return
    with open(path, "a", encoding="utf-8") as file:
        for item in rows:
            file.write(json.dumps(item) + "\n")


def read_rows(paths):
    rows = []
    for path in paths:
        with open(path, encoding="utf-8") as file:
            rows.extend(json.loads(line) for line in file if line.strip())
    return rows


def _number(value):
    if float(value).is_integer() or abs(value) >= 100:
        return f"{value:.0f}"
    return f"{value:.3g}" if abs(value) < 1 else f"{value:.1f}"


def _spread(values, unit):
    if not values:
        return "-"
    text = _number(statistics.median(values))
    if len(values) > 1:
        text += f" ({_number(min(values))}-{_number(max(values))})"
    return text + (f" {unit}" if unit else "")


def ratio(item):
    if not item["reference_values"]:
        return None
    reference = statistics.median(item["reference_values"])
    return statistics.median(item["values"]) / reference if reference else None


def met(item):
    target = item["goal"]
    if not target:
        return "-"
    if target["on"] == "ratio":
        value = ratio(item)
    elif target["on"] == "max":
        value = max(item["values"])
    else:
        value = statistics.median(item["values"])
    if value is None:
        return "?"
    return "yes" if OPERATORS[target["op"]](value, target["limit"]) else "NO"


def render(rows):
    cells = [COLUMNS]
    for item in rows:
        reference = "-"
        if item["reference_values"]:
            reference = f"{item['reference']}: {_spread(item['reference_values'], item['unit'])}"
        value = ratio(item)
        cells.append((item["figure"], _spread(item["values"], item["unit"]), reference,
                      "-" if value is None else f"{value:.2f}",
                      item["goal"]["text"] if item["goal"] else "-", met(item)))
    widths = [max(len(line[column]) for line in cells) for column in range(len(COLUMNS))]
    return "\n".join("  ".join(text.ljust(width) for text, width in zip(line, widths)).rstrip()
                     for line in cells)


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    print(render(read_rows(argv[1:])))


if __name__ == "__main__":
    main(sys.argv)
