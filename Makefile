# Front door. `make run` and `make test` set everything up themselves.
# Build folders: build/ (normal), build-asan/ (sanitizers), build-fuzz/ (clang + libFuzzer),
# build-win64/ (the Windows build, cross-compiled with mingw-w64; its tests run under Wine),
# build-web/ (the web build, compiled with emscripten; its tests run in headless Chromium).

BUILD      ?= build
JOBS       ?= $(shell nproc)
# The configure lines are CMakePresets.json's; the paths that follow BUILD come from here.
SECONDS    ?= 60
FRAMES     ?= 2000
PREFIX     ?= /usr/local
MINUTES    ?= 10
FUZZ_RUNS  ?=
LEAK_FRAMES ?= 600
DRIVER_FRAMES ?= 300
ARGS       ?=
SESSIONS   ?= 4
SEED       ?=
BUILDS     ?= asan,release
WIN_BUILD  ?= build-win64
WEB_BUILD  ?= build-web
WEB_PORT   ?= 8080
# One private Wine prefix per test run, made afresh by the run.
WINE_PREFIX := $(abspath $(WIN_BUILD))/wine-prefix

.PHONY: all deps configure build run test test-main test-asan test-fuzz bench bench-frame bench-drivers soak leakcheck monkey fuzz install format clean windows windows-tests test-windows test-windows-quick bench-windows web serve test-web test-web-quick bench-web

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake --preset release -B $(BUILD)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# As the installed launcher does: a working tree of links to the data tree (build/run),
# with a copy of the shipped flight that "demoplay flight.path" finds and a
# "demorec flight.path" overwrites (delete it to get the shipped one back); camera paths
# and demo.log go to build/run/Dof, the data tree is never written.
run: build
	DOF_DATA=$(BUILD)/demo DOF_WORK=$(BUILD)/run exec sh packaging/dof-launcher.sh $(ARGS)

test: deps
	$(MAKE) test-main
	$(MAKE) test-asan
	$(MAKE) test-fuzz
	$(MAKE) test-windows-quick
	$(MAKE) test-web-quick
	@for b in $(BUILD) $(WIN_BUILD); do f=$$b/Testing/passed-on-retry; \
	  [ ! -s $$f ] || sed "s|.*|make test: WARNING: & passed only on a retry ($$b)|" $$f; done
	@echo "make test: all test runs passed"

# Every test once; the end-to-end tests (the real program in a virtual X server, which may
# miss a key on a loaded machine) get two more tries, and a warning names each test that
# passed only on a retry.
test-main: build
	scripts/run-tests $(BUILD) $(JOBS)

# The unit tests and the short monkey run of dof under the sanitizers; the monkey copies
# the normal build's data tree.
test-asan: configure
	cmake --build $(BUILD) -j $(JOBS) --target demo_data
	cmake --preset asan -DDOF_MONKEY_DATA=$(abspath $(BUILD))/demo
	cmake --build build-asan -j $(JOBS) --target unit_tests dof
	ctest --test-dir build-asan --output-on-failure -j $(JOBS) -L 'unit|monkey'

test-fuzz: deps
	cmake --preset fuzz
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	ctest --test-dir build-fuzz --output-on-failure -j $(JOBS) -L fuzz --no-tests=ignore

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@for b in $(BUILD)/bench/*/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done; true

# The recorded flight in dof's benchmark mode (dof --benchmark): 800x600 first, then the
# other window sizes.
bench-frame: build
	@mkdir -p $(BUILD)/bench-frame
	@for size in 800x600 640x480 1024x768 1280x1024; do \
	  echo "== $$size"; \
	  $(BUILD)/bench/frame/bench_frame --size $$size --frames $(FRAMES) \
	    --svg $(BUILD)/bench-frame/frame-$$size.svg || exit 1; \
	done

# dof on each OpenGL driver and reduced driver Mesa gives a machine without a GPU: starts,
# start view against llvmpipe's, median frame of the flight (one after the other).
bench-drivers: build
	cmake --build $(BUILD) -j $(JOBS) --target bench_drivers
	$(BUILD)/bench/drivers/bench_drivers --frames $(DRIVER_FRAMES)

# The recorded flight at 800x600 in dof and in dof.exe under Wine, one after the other on
# the same renderer: both summaries, then the ratio of the medians.
bench-windows: windows
	@mkdir -p $(BUILD)/bench-frame
	@echo "== dof, 800x600"
	@$(BUILD)/bench/frame/bench_frame --size 800x600 --frames $(FRAMES) | tee $(BUILD)/bench-frame/linux.txt
	@echo "== dof.exe under Wine, 800x600"
	@$(BUILD)/bench/frame/bench_frame --wine $(WIN_BUILD)/dist/ombrix-win64 --size 800x600 \
	  --frames $(FRAMES) | tee $(BUILD)/bench-frame/wine.txt
	@awk '/^median/ { m[FILENAME] = $$2 } END { l = m[ARGV[1]]; w = m[ARGV[2]]; \
	  if (l > 0 && w > 0) printf "median: dof %.3f ms, dof.exe under Wine %.3f ms, ratio %.3f\n", l, w, w / l; \
	  else { print "bench-windows: no median to compare"; exit 1 } }' \
	  $(BUILD)/bench-frame/linux.txt $(BUILD)/bench-frame/wine.txt

# make soak MINUTES=N: the flight for N minutes, resident memory once a second.
soak: build
	$(BUILD)/bench/frame/bench_frame --soak $(MINUTES)

# make leakcheck LEAK_FRAMES=N: dof under LeakSanitizer flies N frames and quits; fails on
# a leak in our own code. Too slow for make test.
leakcheck: deps
	FRAMES=$(LEAK_FRAMES) scripts/leakcheck

# make monkey MINUTES=N SESSIONS=N SEED=N: N sessions of dof side by side (the sanitizer
# and the release build in turn; BUILDS=asan,release,valgrind adds valgrind sessions), each in
# its own virtual X server, driven by random user actions for N minutes; failed runs are kept
# in build/monkey with the seed to replay them.
monkey: build
	cmake --preset asan -DDOF_MONKEY_DATA=$(abspath $(BUILD))/demo
	cmake --build build-asan -j $(JOBS) --target dof
	scripts/monkey --minutes $(MINUTES) --sessions $(SESSIONS) $(if $(SEED),--seed $(SEED)) \
	  --builds $(BUILDS) --release $(BUILD)/demo/Dof/dof --asan build-asan/demo/Dof/dof \
	  --worker-pause $(BUILD)/tests/gl/render/libworker_pause.so --data $(BUILD)/demo \
	  --flight assets/flight.path --out $(BUILD)/monkey

# make fuzz SECONDS=N: every fuzz target for N seconds each.
fuzz: deps
	cmake --preset fuzz
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@scripts/fuzz-all build-fuzz $(SECONDS)

# make windows: dof.exe and imgconv.exe for 64-bit Windows, laid out with the data tree
# (made by the Linux build) in $(WIN_BUILD)/dist/ombrix-win64/ and zipped beside it.
windows: build
	cmake --preset win64 -B $(WIN_BUILD) -DDOF_LINUX_BUILD=$(abspath $(BUILD))
	cmake --build $(WIN_BUILD) -j $(JOBS) --target dof dof-cli imgconv
	scripts/windows-dist $(BUILD) $(WIN_BUILD)

# The Windows tests under Wine, in a prefix made for this run, one at a time (they share
# the prefix's desktop, registry and server): the unit tests and every end-to-end case
# (test-windows), or the unit tests and the first-run case (part of make test, which has
# no time for the rest).
windows-tests: windows
	cmake --build $(WIN_BUILD) -j $(JOBS) --target unit_tests
	cmake --build $(BUILD) -j $(JOBS) --target wine_e2e_tests

test-windows: windows-tests
	scripts/wine-prefix --fresh $(WINE_PREFIX)
	WINEPREFIX=$(WINE_PREFIX) scripts/run-tests $(WIN_BUILD) 1; rc=$$?; \
	  WINEPREFIX=$(WINE_PREFIX) wineserver -k 2>/dev/null; exit $$rc

test-windows-quick: windows-tests
	scripts/wine-prefix --fresh $(WINE_PREFIX)
	WINEPREFIX=$(WINE_PREFIX) scripts/run-tests $(WIN_BUILD) 1 'unit|first_run'; rc=$$?; \
	  WINEPREFIX=$(WINE_PREFIX) wineserver -k 2>/dev/null; exit $$rc

# make web: dof for a web page (WebGL 2), laid out in $(WEB_BUILD)/dist/ (index.html, dof.js,
# dof.wasm and the data tree of the Linux build packed into dof.data). make serve serves it on
# http://127.0.0.1:$(WEB_PORT)/ (a page opened from file:// cannot load WebAssembly).
web: configure
	cmake --build $(BUILD) -j $(JOBS) --target demo_data
	cmake --preset web -B $(WEB_BUILD) -DDOF_WEB_DATA=$(abspath $(BUILD))/demo
	cmake --build $(WEB_BUILD) -j $(JOBS) --target dof

serve: web
	@echo "Serving $(WEB_BUILD)/dist on http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_BUILD)/dist

# The page in headless Chromium: every case (test-web), or the start-view case alone
# (test-web-quick, part of make test).
test-web: build web
	cmake --build $(WEB_BUILD) -j $(JOBS) --target web_platform_contract
	python3 tests/web/web_tests.py --build $(BUILD) --web $(WEB_BUILD)

test-web-quick: build web
	python3 tests/web/web_tests.py --build $(BUILD) --web $(WEB_BUILD) --only start_view

# The recorded flight in the page and in dof, one after the other: both summaries and the
# ratio of the medians (WEB_FRAMES timed frames each).
WEB_FRAMES ?= 200
bench-web: build web
	python3 bench/web/bench_web.py --build $(BUILD) --web $(WEB_BUILD) --frames $(WEB_FRAMES)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-asan build-fuzz $(WIN_BUILD) $(WEB_BUILD) fuzz-artifacts
