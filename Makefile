# The two commands of the README, and a few more for developers.
#   make run    set up, build (Release) and start the program
#   make test   set up, build and run every test
#   make mouse-run  play the first question and the web pages by mouse under Xvfb, screenshots to docs/screens
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
APP ?= vantorel
ARGS ?=
CMAKE_FLAGS ?=

# ccache keys objects by paths relative to the checkout, so a fresh clone
# (as CI makes) reuses what any other clone of the project compiled.
export CCACHE_BASEDIR ?= $(CURDIR)

# The environment every test relies on (CTest sets it too, per test).
TEST_ENV = SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LP_NUM_THREADS=2

.PHONY: setup configure build run test bench asan tsan fuzz clean mouse-run

setup:
	@tools/setup

configure: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(APP)
	$(BUILD_DIR)/bin/$(APP) $(ARGS)

# Only what the tests run: the demonstration programs are left to `make build`.
test: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target test-programs
	cd $(BUILD_DIR) && $(TEST_ENV) ctest --output-on-failure -j $(JOBS)

# The game in a real window under Xvfb, played by mouse clicks through the
# X server to the first reward panel on a fresh user folder, every link of
# the web pages clicked (a stand-in xdg-open, then none) and a message box
# brought up over the welcome screen and each page; then the same at
# 800 x 1280. Keeps the window's screenshots (terms page, decline alert,
# reward panel, More Apps with its box, the pages at 800 x 1280) in docs/screens/.
MOUSE_RUN = xvfb-run -a -s "-screen 0 1600x1400x24" env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY \
	  HOME=$$home XDG_DATA_HOME=$$home/data XDG_CONFIG_HOME=$$home/config XDG_CACHE_HOME=$$home/cache \
	  XDG_RUNTIME_DIR=$$home SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null $(BUILD_DIR)/bin/vantorel-mouse-run --web-pages --timeout 150
mouse-run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target vantorel vantorel-mouse-run
	@home=$$(mktemp -d /tmp/vantorel-mouse-run-home-XXXXXX) && \
	$(MOUSE_RUN) --screenshot docs/screens/xvfb-mouse-run-reward.png \
	  --terms-screenshot docs/screens/xvfb-mouse-run-terms.png \
	  --decline-screenshot docs/screens/xvfb-mouse-run-decline.png \
	  --more-apps-screenshot docs/screens/xvfb-mouse-run-more-apps-box.png; \
	status=$$?; rm -rf $$home; [ $$status -eq 0 ] || exit $$status; \
	home=$$(mktemp -d /tmp/vantorel-mouse-run-home-XXXXXX) && \
	$(MOUSE_RUN) --terms-screenshot docs/screens/xvfb-mouse-run-terms-800x1280.png \
	  --more-apps-screenshot docs/screens/xvfb-mouse-run-more-apps-box-800x1280.png -- --size 800x1280; \
	status=$$?; rm -rf $$home; exit $$status

bench: setup
	cmake -S . -B $(BUILD_DIR)-bench -DCMAKE_BUILD_TYPE=Release -DMOSAIC_TESTS=OFF -DMOSAIC_BENCH=ON >/dev/null
	cmake --build $(BUILD_DIR)-bench -j $(JOBS)

# Sanitizer builds of the tests, each in its own folder.
asan: setup
	cmake -S . -B $(BUILD_DIR)-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOSAIC_ASAN=ON >/dev/null
	cmake --build $(BUILD_DIR)-asan -j $(JOBS) --target test-programs
	cd $(BUILD_DIR)-asan && $(TEST_ENV) ctest --output-on-failure -j $(JOBS)

tsan: setup
	cmake -S . -B $(BUILD_DIR)-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOSAIC_TSAN=ON >/dev/null
	cmake --build $(BUILD_DIR)-tsan -j $(JOBS) --target test-programs
	cd $(BUILD_DIR)-tsan && $(TEST_ENV) ctest --output-on-failure -j $(JOBS)

# Every libFuzzer target in fuzz/ (clang, with AddressSanitizer and UBSan),
# each run for FUZZ_SECONDS on its seeds; fails on any finding. Sets up clang
# too, as `make test` sets up what the tests build with.
FUZZ_SECONDS ?= 60
fuzz:
	@tools/setup --fuzz
	cmake -S . -B $(BUILD_DIR)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DMOSAIC_FUZZ=ON -DMOSAIC_ASAN=ON -DMOSAIC_TESTS=OFF >/dev/null
	cmake --build $(BUILD_DIR)-fuzz -j $(JOBS) --target fuzz-programs
	tools/run-fuzzers $(BUILD_DIR)-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench $(BUILD_DIR)-asan $(BUILD_DIR)-tsan $(BUILD_DIR)-fuzz
