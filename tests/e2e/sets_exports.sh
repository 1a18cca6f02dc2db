#!/bin/bash
# SPDX-License-Identifier: ISC
# census-sets on a tree census in long form as R and pandas themselves
# write it: R's write.table (row names, quotes, NA, tabs), write.csv2
# (semicolons), write.csv; pandas's to_csv (an index, NaN left empty and
# whole counts as 2.0, semicolons, tabs with the index unlabelled, NA).
# census's report of each must give the shares R works out from the same
# data (prop.table of table and xtabs), or pandas where R is not
# installed. Without R and pandas (r-base-core, python3-pandas) the test
# is skipped, status 77.
set -u
sets=${1:?usage: sets_exports.sh path/to/census-sets path/to/census}
census=${2:?usage: sets_exports.sh path/to/census-sets path/to/census}
sets=$(cd "$(dirname "$sets")" && pwd)/$(basename "$sets")
census=$(cd "$(dirname "$census")" && pwd)/$(basename "$census")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../checks.sh"

r=$(command -v Rscript)
pandas=
for python in python3 /usr/bin/python3; do
	if "$python" -c 'import pandas' 2>/dev/null; then
		pandas=$python
		break
	fi
done
if [ -z "$r" ] && [ -z "$pandas" ]; then
	echo "neither R (r-base-core) nor pandas (python3-pandas) is installed: skipped"
	exit 77
fi
[ -n "$r" ] || echo "R (r-base-core) is not installed: pandas's exports alone, and pandas's shares"
[ -n "$pandas" ] || echo "pandas (python3-pandas) is not installed: R's exports alone"
cd "$work" || exit 1

# The census: 12 plots coded alike (P01), species with accents, commas and
# semicolons in their names, counts of 0 to 9; missing species, counts and
# states, as R writes NA; rows of a plot apart from one another.
python3 - <<'PY'
import random
rng = random.Random(37)
species = ["Quercus robur", "Fagus sylvatica", "Hêtre, commun", "Érable; sycomore", "Betula pendula",
           "Pinus sylvestris", "Sorbus aucuparia", "Tilia cordata"]
with open("truth.tsv", "w", encoding="utf-8") as out:
    out.write("Plot\tSpecies\tCount\tState\n")
    for _ in range(400):
        plot = f"P{rng.randint(1, 12):02d}"
        name = "NA" if rng.random() < 0.05 else rng.choice(species)
        count = "NA" if rng.random() < 0.05 else str(rng.choice([0, 1, 1, 2, 3, 5, 9]))
        state = "NA" if rng.random() < 0.1 else rng.choice(["alive", "dead"])
        out.write(f"{plot}\t{name}\t{count}\t{state}\n")
PY

# Each form, and the options that read it, by name.
forms=()
if [ -n "$r" ]; then
	LC_ALL=C.UTF-8 "$r" --vanilla - >r.log 2>&1 <<'R' || { cat r.log; exit 1; }
d <- read.delim("truth.tsv", na.strings = "NA", quote = "", stringsAsFactors = FALSE, encoding = "UTF-8")
write.table(d, "r_quoted.tsv", sep = "\t")
write.table(d, "r_plain.tsv", sep = "\t", quote = FALSE)
write.csv2(d, "r_semicolons.csv")
write.csv(d, "r_comma.csv", row.names = FALSE)
# The shares R gives, as lines of group, name and share.
shares <- function(counts, file) {
	p <- prop.table(counts, 1)
	keep <- which(counts > 0, arr.ind = TRUE)
	lines <- sprintf("%s\t%s\t%.4f", rownames(counts)[keep[, 1]], colnames(counts)[keep[, 2]], 100 * p[keep])
	writeLines(lines, file, useBytes = TRUE)
}
shares(xtabs(Count ~ Plot + Species, data = d), "want_plot_count")
shares(table(d$Plot, d$Species), "want_plot")
shares(table(d$State, d$Species), "want_state")
R
	forms+=("r_quoted.tsv:-q --missing=NA -n Species -g Plot -w Count --empty-count=0:want_plot_count"
		"r_quoted.tsv:-q --missing=NA -n Species -g State:want_state"
		"r_plain.tsv:--missing=NA -n Species -g Plot:want_plot"
		"r_semicolons.csv:--missing=NA -n Species -g Plot -w Count --empty-count=0:want_plot_count"
		"r_comma.csv:--missing NA -n Species -g Plot:want_plot")
fi
if [ -n "$pandas" ]; then
	"$pandas" - <<'PY' || exit 1
import pandas as pd
d = pd.read_csv("truth.tsv", sep="\t", keep_default_na=False, na_values=["NA"])
d.to_csv("pd_index.csv")
d.to_csv("pd_semicolons.csv", sep=";", index=False)
d.to_csv("pd_tabs.tsv", sep="\t", index_label=False)
d.to_csv("pd_na.tsv", sep="\t", index=False, na_rep="NA")
PY
	if [ -z "$r" ]; then
		"$pandas" - <<'PY' || exit 1
import pandas as pd
d = pd.read_csv("truth.tsv", sep="\t", keep_default_na=False, na_values=["NA"])
def shares(by, weight, file):
    kept = d.dropna(subset=[by, "Species"] + ([weight] if weight else []))
    n = kept.groupby([by, "Species"])[weight].sum() if weight else kept.groupby([by, "Species"]).size()
    with open(file, "w", encoding="utf-8") as out:
        for (group, name), k in n.items():
            if k > 0:
                out.write(f"{group}\t{name}\t{k * 100 / n[group].sum():.4f}\n")
shares("Plot", "Count", "want_plot_count")
shares("Plot", None, "want_plot")
shares("State", None, "want_state")
PY
	fi
	forms+=("pd_index.csv:-n Species -g Plot -w Count --empty-count=0:want_plot_count"
		"pd_semicolons.csv:-n Species -g State:want_state"
		"pd_tabs.tsv:-n Species -g Plot -w Count --empty-count=0:want_plot_count"
		"pd_na.tsv:--missing=NA -n Species -g Plot:want_plot")
fi

# census's report of a form as lines of group, name and share, in the
# order of the groups and of the names within each: census-sets's groups
# as its -l file gives them, each before its report's lines.
labelled() { # file options
	# shellcheck disable=SC2086 # the options are words
	"$sets" $2 -l groups "$1" 2>err | "$census" | tr -d '\r' >report || return 1
	awk -v OFS='\t' 'NR == FNR { group[NR] = $0; next }
		$0 == "" { k++; next }
		{ share = $NF; sub(/ [^ ]*$/, ""); print group[k + 1], $0, share }' groups report
}
for form in "${forms[@]}"; do
	IFS=: read -r file options want <<<"$form"
	got=$(labelled "$file" "$options" | LC_ALL=C sort)
	expected=$(LC_ALL=C sort "$want")
	if [ -n "$got" ] && [ "$got" = "$expected" ]; then
		check "$file, $options: the shares R gives" 0
	else
		check "$file, $options: the shares R gives" 1 "$(diff <(echo "$expected") <(echo "$got") | head -5; head -3 err)"
	fi
done
finish
