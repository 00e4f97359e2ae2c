#!/usr/bin/env python3
"""The program as a newcomer builds and starts it.

A fresh build folder configured as the README's run command does: building
the program target alone builds its resource libraries too. The built program
started without a display, with or without a photo to open, ends with status
0, shows no alert and keeps its settings and registry in the settings folder,
even one whose path holds blanks and Cyrillic letters; started from a folder without its resource libraries it
says so and ends with a failure.

Usage: program_start_test.py SOURCE_DIR BIN_DIR WORK_DIR
"""
import os
import shutil
import subprocess
import sys

source, bin_dir, work = sys.argv[1:4]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED: " + what)


shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)

# 1. A fresh folder, the program target alone: the commands that build it
# include the resource compiler's for each library.
fresh = os.path.join(work, "fresh")
subprocess.run(["cmake", "-S", source, "-B", fresh, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                "-DLUMI_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
commands = subprocess.run(["ninja", "-C", fresh, "-t", "commands", "lumicrafter"], check=True,
                          capture_output=True, text=True).stdout
for library in ("KQ1.DLL", "KQ2.DLL", "Lumicrafter.res"):
    check(os.path.join(fresh, "bin", library) in commands,
          "building the program target alone does not build " + library)
shutil.rmtree(fresh, ignore_errors=True)


# The settings live in a folder with blanks and Cyrillic letters.
home = os.path.join(work, "home")
config = os.path.join(home, "my settings", "\u041d\u0430\u0441\u0442\u0440\u043e\u0439\u043a\u0438")


def start(folder, *arguments):
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env.update(HOME=home, XDG_CONFIG_HOME=config, XDG_CACHE_HOME=os.path.join(home, ".cache"))
    return subprocess.run([os.path.join(folder, "lumicrafter"), *arguments], env=env, capture_output=True,
                          text=True, timeout=300)


# 2. The built program, headless: it starts up, shows no alert, writes its
# settings and its registry and ends well.
run = start(bin_dir)
check(run.returncode == 0, "a headless start ended with status %d" % run.returncode)
check("(answered" not in run.stderr, "a headless start showed an alert:\n" + run.stderr)
check("could not be saved" not in run.stderr, "a headless start did not save its settings:\n" + run.stderr)
for settings in ("Lumicraft.ini", "Registry.dat"):
    found = [os.path.join(d, settings) for d, _, files in os.walk(config) if settings in files]
    check(any(os.path.getsize(f) > 0 for f in found), "a headless start wrote no " + settings)

# A photo named on the command line opens, and the run still ends well with
# the photo open (its window went after the drawing layer did).
photo = os.path.join(work, "a photo.jpg")
shutil.copy(os.path.join(source, "devtools", "fuzz", "jpeg", "document-seeds", "ours-rgb-exif.jpg"), photo)
run = start(bin_dir, photo)
check(run.returncode == 0, "a headless start with a photo ended with status %d:\n%s" % (run.returncode, run.stderr))
check("runtime error" not in run.stderr and "Sanitizer" not in run.stderr,
      "a headless start with a photo went wrong at its end:\n" + run.stderr)
check("(answered" not in run.stderr, "a headless start with a photo showed an alert:\n" + run.stderr)

# 3. The same program in a folder without KQ1.DLL, then without KQ2.DLL: the
# alert names the library and the status says the start failed.
bare = os.path.join(work, "bare")
os.makedirs(bare)
os.link(os.path.join(bin_dir, "lumicrafter"), os.path.join(bare, "lumicrafter"))
for missing, present in (("KQ1.DLL", []), ("KQ2.DLL", ["KQ1.DLL"])):
    for name in present:
        shutil.copy(os.path.join(bin_dir, name), bare)
    run = start(bare)
    check(run.returncode != 0, "a start without %s ended with status 0" % missing)
    check("Cannot Load " + missing in run.stderr, "a start without %s did not say so:\n%s" % (missing, run.stderr))

shutil.rmtree(work, ignore_errors=True)
sys.exit(1 if failures else 0)
