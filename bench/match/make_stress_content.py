#!/usr/bin/env python3
"""Copies content/ to DIR with the computer players' ceilings raised, so that a match grows well
past the shipped peak (for `rts bench match --content DIR`):
  python3 bench/match/make_stress_content.py DIR [--scale K]
Every NPC regulator's maxAmountRange, the population the NPCs aim for and the army power they
attack with are multiplied by K; so that food, wood, stone and gold do not hold them back first,
every resource's amount and the starting amounts are too. The default K, 5, makes green_valley
with four factions peak at about 340 units and buildings."""
import argparse
import json
import pathlib
import shutil
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]


def scale_range(r, k):
    return {"min": round(r["min"] * k), "max": round(r["max"] * k)}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--scale", type=float, default=5)
    a = ap.parse_args()
    out = pathlib.Path(a.dir)
    if out.exists():
        shutil.rmtree(out)
    shutil.copytree(ROOT / "content", out)
    k = a.scale
    for path in sorted((out / "npc").glob("*.json")):
        doc = json.loads(path.read_text())
        if doc.get("kind") == "assets":
            for item in doc["items"].values():
                if item.get("type") in ("NPCUnitRegulator", "NPCBuildingRegulator"):
                    # The regulators' own default ceiling is 10..15.
                    item["maxAmountRange"] = scale_range(item.get("maxAmountRange", {"min": 10, "max": 15}), k)
        else:
            def visit(node):
                for c in node.get("components", []):
                    # Bigger armies before the first attack, or the first war ends the growth.
                    if c.get("type") == "NPCAttackManager" and "launchAttackPowerRange" in c:
                        c["launchAttackPowerRange"] = scale_range(c["launchAttackPowerRange"], k)
                    if c.get("type") == "NPCPopulationManager":
                        c["targetPopulationRange"] = scale_range(
                            c.get("targetPopulationRange", {"min": 40, "max": 50}), k)
                for ch in node.get("children", []):
                    visit(ch)
            visit(doc)
        path.write_text(json.dumps(doc, indent=1) + "\n")
    for path in sorted((out / "resources").glob("*.json")):
        doc = json.loads(path.read_text())
        if doc.get("kind") == "assets":
            for item in doc["items"].values():
                if "StartingAmount" in item:
                    item["StartingAmount"] = round(item["StartingAmount"] * k)
        else:
            for c in doc.get("components", []):
                if c.get("type") == "Resource" and "amount" in c:
                    c["amount"] = round(c["amount"] * k)
        path.write_text(json.dumps(doc, indent=1) + "\n")
    print(f"stress content in {out} (NPC ceilings x{k:g})", file=sys.stderr)


if __name__ == "__main__":
    main()
