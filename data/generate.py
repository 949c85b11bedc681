#!/usr/bin/env python3
"""Writes the sample data: TARIVON.CFG, the three prefix databases of Veltrania and README.md.

Run from anywhere: python3 data/generate.py. The seed is fixed, so the files come out the same
every time; change SEED or the tables below and run it again to get another sample.
"""
import os
import random

SEED = 1987
HERE = os.path.dirname(os.path.abspath(__file__))
AREAS = (312, 708, 815)          # the order of the configuration's database lines
DATABASES = {312: "AC312.TVF", 708: "AC708.TVF", 815: "AC815.TVF"}
BANDS = "*BCD"
PERIODS = ("$$$", "$$", "$")

# Cents: (first minute, each additional minute) per band and period. The dearest 60-minute call,
# band D at "$$$", comes to 30 + 59 x 15 = 915 cents, so every cost row stays under $10.00.
RATES = {
    "*": ((12, 8), (9, 6), (6, 4)),
    "B": ((18, 10), (13, 7), (9, 5)),
    "C": ((24, 12.5), (17, 9), (12, 6)),
    "D": ((30, 15), (21, 10.5), (15, 7.5)),
}

# Veltranian place names are put together from these.
HEADS = ["ALDER", "BRACKEN", "CALDER", "DUNMER", "ELSKE", "FARROW", "GALLEN", "HOLLIN", "IVEL",
         "JASPER", "KELLAN", "LORNE", "MARROW", "NETHER", "ORVAL", "PELL", "QUARRY", "RAVEN",
         "SALLOW", "TARN", "ULLER", "VELT", "WYCH", "YARROW", "ZELL", "ASHEN", "BRANT", "COLL",
         "DRAVEN", "FENNIC", "GREL", "HASKE", "MOR", "OSTRA", "RUSK", "STAVE", "THORN", "VARE"]
TAILS = ["FORD", "HOLM", "WICK", "DALE", "BURY", "MERE", "STEAD", "TON", "BROOK", "HAVEN",
         "LEY", "MOUTH", "GATE", "CROFT", "HILL", "FIELD", "MOOR", "BY", "WATER", "STOW"]
QUALIFIERS = ["NORTH ", "SOUTH ", "EAST ", "WEST ", "UPPER ", "LOWER ", "OLD ", "NEW "]


def locality_names(rng, count):
    names = set()
    while len(names) < count:
        name = rng.choice(HEADS) + rng.choice(TAILS)
        if rng.random() < 0.18:
            name = rng.choice(QUALIFIERS) + name
        elif rng.random() < 0.08:
            name += rng.choice([" JUNCTION", " CROSS", " PARK", " VALE"])
        if len(name) <= 20:
            names.add(name)
    return sorted(names)


def record(locality, prefix, band):
    line = f"{locality:<23}{prefix:03d}{band}"
    assert len(line) == 27 and len(locality) <= 20
    return line + "\r\n"


def area_database(rng, taken):
    """Localities of one area code, each with a band and a few prefixes not yet used there."""
    free = [p for p in range(200, 1000) if p not in taken]
    rng.shuffle(free)
    lines = []
    holdings = {}
    for name in locality_names(rng, rng.randint(70, 80)):
        band = rng.choices(BANDS, weights=(3, 4, 3, 2))[0]
        for _ in range(rng.randint(2, 6)):
            prefix = free.pop()
            holdings[prefix] = (name, band)
            lines.append(record(name, prefix, band))
    return lines, holdings


def configuration():
    lines = [f"Prefix database of area code {a}={DATABASES[a]}" for a in AREAS]
    for band in BANDS:
        for kind, index in (("first minute", 0), ("each additional minute", 1)):
            for p, period in enumerate(PERIODS):
                rate = RATES[band][p][index]
                lines.append(f"Band {band}, {kind}, period {period:<3} (cents)={rate:g}")
    assert len(lines) == 27 and all(len(l) <= 78 for l in lines)
    return "".join(l + "\r\n" for l in lines)


def pick(holdings, wanted):
    """The lowest prefix held by exactly the area codes in `wanted`."""
    for p in range(200, 1000):
        if {a for a in AREAS if p in holdings[a]} == set(wanted):
            return p
    raise SystemExit(f"no prefix held by exactly {wanted}: change SEED")


def readme(holdings):
    def row(p, wanted):
        held = ", ".join(f"{a} ({holdings[a][p][0]}, band {holdings[a][p][1]})" for a in (708, 312, 815)
                         if a in wanted) or "none: \"Prefix not found!\""
        return f"| {p} | {held} |"

    rows = [row(pick(holdings, w), w) for w in ((312,), (708, 815), (312, 708, 815), ())]
    counts = ", ".join(f"{DATABASES[a]} holds {len(holdings[a])} prefixes of {a}" for a in AREAS)
    return f"""# Sample data

The embedded default that `make run` starts `tarivon` on: a `TARIVON.CFG` and one prefix database
for each area code of Veltrania, whose localities are made up.
{counts}.

Every file is a DOS text file (CR LF line ends); every database line is 27 characters: the locality
padded to 23, the three-digit prefix, the band.

## Prefixes to try

| Prefix | Held by (locality, band) |
|---|---|
{chr(10).join(rows)}

## Rates (cents: first minute / each additional minute)

| Band | $$$ | $$ | $ |
|---|---|---|---|
""" + "\n".join(f"| {b} | " + " | ".join(f"{f:g} / {a:g}" for f, a in RATES[b]) + " |" for b in BANDS) + """

## Regenerating

`python3 data/generate.py` writes all of these files again, this one included. The seed is fixed,
so the output is the same every time.
"""


def main():
    rng = random.Random(SEED)
    holdings = {}
    for area in AREAS:
        lines, holdings[area] = area_database(rng, set())
        with open(os.path.join(HERE, DATABASES[area]), "w", newline="") as f:
            f.write("".join(lines))
    with open(os.path.join(HERE, "TARIVON.CFG"), "w", newline="") as f:
        f.write(configuration())
    with open(os.path.join(HERE, "README.md"), "w") as f:
        f.write(readme(holdings))


if __name__ == "__main__":
    main()
