#!/usr/bin/env python3
"""The Python side of bench_python_module: open COTM162.SAV and read every field of every unit.

    PYTHONPATH=build/python python3 bench/python_open_units.py [TESTDATA]

Prints the best of five runs in milliseconds, wall and processor time, to set beside
BM_OpenSaveAndReadEveryUnitField's Time and CPU.
"""
import os
import pathlib
import sys
import time

import vorn

testdata = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("VORN_TESTDATA", "../shared/testdata"))
save, rules = testdata / "saves" / "COTM162.SAV", testdata / "rules"

wall, cpu, fields = [], [], 0
for _ in range(5):
    start, start_cpu = time.perf_counter(), time.process_time()
    doc = vorn.open(save, rules_dir=rules)
    fields = 0
    for unit in doc["UNIT"]:
        for name in unit.keys():
            unit[name]
            fields += 1
    wall.append(time.perf_counter() - start)
    cpu.append(time.process_time() - start_cpu)
print(f"open and read {fields} unit fields: {min(wall) * 1000:.1f} ms, processor {min(cpu) * 1000:.1f} ms (best of 5)")
