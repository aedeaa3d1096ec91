#!/usr/bin/env python3
"""Merges the outputs of several runs of one benchmark (files named on the command line): a line that every run
prints with the same words is printed once, each of its numbers the median over the runs; other lines are
printed as the first run has them."""
import re
import statistics
import sys

NUMBER = re.compile(r'-?\d+(?:\.\d+)?')


def shape(line):
    return NUMBER.sub('#', line)


def merge(runs):
    first = runs[0]
    for index, line in enumerate(first):
        same = [run[index] for run in runs if index < len(run) and shape(run[index]) == shape(line)]
        if len(same) < 2:
            print(line)
            continue
        columns = [NUMBER.findall(other) for other in same]
        values = iter([statistics.median(float(c[i]) for c in columns) for i in range(len(columns[0]))])
        decimals = [len(n.split('.')[1]) if '.' in n else 0 for n in NUMBER.findall(line)]
        places = iter(decimals)

        def median_of(_match):
            value = next(values)
            return f'{value:.{next(places)}f}'

        print(NUMBER.sub(median_of, line))


def main():
    runs = []
    for name in sys.argv[1:]:
        with open(name, encoding='utf-8', errors='replace') as file:
            runs.append(file.read().splitlines())
    if runs:
        merge(runs)


if __name__ == '__main__':
    main()
