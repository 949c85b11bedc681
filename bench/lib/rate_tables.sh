# Sourced by the benchmarks of tvquery --rate: the sample databases and a TARIVON.CFG of whole-cent
# rates (every amount exact in awk's doubles as in tvquery's floats) in a directory, and the pieces
# of awk that generate calls and read the same tables the way tvquery does.

# rate_tables DIR: the databases and TARIVON.CFG in DIR.
rate_tables() {
  cp data/AC312.TVF data/AC708.TVF data/AC815.TVF "$1/"
  {
    printf 'Prefix database of area code 312=AC312.TVF\r\nPrefix database of area code 708=AC708.TVF\r\n'
    printf 'Prefix database of area code 815=AC815.TVF\r\n'
    for r in 12 9 6 8 6 4 18 13 9 10 7 5 24 17 12 13 9 6 30 21 15 15 11 8; do printf 'rate=%s\r\n' "$r"; done
  } >"$1/TARIVON.CFG"
}

# awk, run over AC312.TVF AC708.TVF AC815.TVF: every prefix each database holds in a[1..k] (its
# area code) and q[1..k]; number_form(i, j) writes the j-th of them in one of four forms people use.
RATE_PREFIXES_AWK='
  FNR == 1 { ac = substr(FILENAME, 3, 3) }
  { p = substr($0, 24, 3); if (!((ac, p) in seen)) { seen[ac, p] = 1; a[++k] = ac; q[k] = p } }
  function number_form(i, j) {
    if (i % 4 == 0) return a[j] "-" q[j] "-1234"
    if (i % 4 == 1) return "(" a[j] ") " q[j] "-5678"
    if (i % 4 == 2) return "+1 " a[j] " " q[j] " 0000"
    return a[j] q[j] "4321"
  }'

# awk: load_rate_tables() reads TARIVON.CFG and the three databases as tvquery does: rate[0..23],
# and per area code and prefix ("312684") the first record'"'"'s band[] and locality[]; bi[] gives a
# band'"'"'s index. lookup(number) sets `key` and the digits `d` of a number as generated.
RATE_TABLES_AWK='
  function load_rate_tables(   line, v, cfg, d, p, key, loc, code) {
    while ((getline line < "TARIVON.CFG") > 0) {
      sub(/\r$/, "", line); v = substr(line, index(line, "=") + 1)
      if (++cfg <= 3) db[cfg] = v; else rate[cfg - 4] = v
    }
    split("312 708 815", code, " ")
    for (d = 1; d <= 3; d++)
      while ((getline line < db[d]) > 0) {
        p = substr(line, 24, 3); key = code[d] p
        if (!(key in band)) {
          loc = substr(line, 1, 23); sub(/[ \t\r]+$/, "", loc)
          band[key] = substr(line, 27, 1); locality[key] = loc
        }
      }
    bi["*"] = 0; bi["B"] = 1; bi["C"] = 2; bi["D"] = 3
  }
  function lookup(number) {
    d = number; gsub(/[^0-9]/, "", d); if (length(d) == 11) d = substr(d, 2)
    key = substr(d, 1, 6)
  }'
