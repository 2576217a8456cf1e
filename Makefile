BUILD_DIR ?= build
ASAN_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 120
CMAKE_FLAGS ?=

.PHONY: deps configure build program run test demo package clean asan-test fuzz-build fuzz-smoke fuzz

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j$$(nproc)

# The program and what it needs beside it at run time, without the tests and benchmarks.
program: configure
	cmake --build $(BUILD_DIR) -j$$(nproc) --target program

# Without a display Qt would abort with advice to reinstall; say what is missing instead, before
# a build that could not be shown anyway.
run:
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY$$QT_QPA_PLATFORM" ]; then \
		echo "No display found: neither DISPLAY nor WAYLAND_DISPLAY is set, so Tallowby has nowhere to open its window." >&2; \
		echo "Run make run inside a desktop session, or make demo to see it on a virtual desktop (screenshots in $(BUILD_DIR)/demo-*.png)." >&2; \
		exit 1; \
	fi
	@$(MAKE) --no-print-directory program
	./$(BUILD_DIR)/tallowby

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure
	$(MAKE) asan-test fuzz-smoke

# The unit and widget tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
asan-test: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DTALLOWBY_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_DIR) -j$$(nproc)
	cd $(ASAN_DIR) && ctest --output-on-failure -L '^(unit|widget)$$'

fuzz-build: deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DTALLOWBY_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build $(FUZZ_DIR) -j$$(nproc)

# Every fuzz target a few seconds on its corpus (make test), or FUZZ_SECONDS each (make fuzz).
fuzz-smoke: fuzz-build
	cd $(FUZZ_DIR) && ctest --output-on-failure -j$$(nproc) -L fuzz

fuzz: fuzz-build
	cd $(FUZZ_DIR) && FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --output-on-failure -j$$(nproc) -L fuzz

demo: program
	python3 tests/desktop/demo.py $(BUILD_DIR)

# Said after CPack's output, where it is not scrolled away.
package: build
	cd $(BUILD_DIR) && cpack
	@if grep -q '^TALLOWBY_MAKER_HOST:[A-Z]*=tallowby\.invalid$$' $(BUILD_DIR)/CMakeCache.txt; then \
		echo "Warning: this package names the placeholder maker host tallowby.invalid: its home page, screenshot and maintainer address lead nowhere, and appstreamcli validate rejects them unless given --no-net." >&2; \
		echo "Choose the real one with: make package CMAKE_FLAGS=-DTALLOWBY_MAKER_HOST=<host>" >&2; \
	fi

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)

# Each benchmark prints its own section and adds its rows to one file; the table of them all
# comes last. Builds only the programs the benchmarks run.
BENCH_ROWS = $(BUILD_DIR)/bench-rows.jsonl

.PHONY: bench
bench: configure
	cmake --build $(BUILD_DIR) -j$$(nproc) --target bench_programs
	rm -f $(BENCH_ROWS)
	python3 bench/startup.py --rows $(BENCH_ROWS) $(BUILD_DIR)
	python3 bench/idle.py --rows $(BENCH_ROWS) $(BUILD_DIR)
	python3 bench/hot_paths.py --rows $(BENCH_ROWS) $(BUILD_DIR)
	python3 bench/refresh_gap.py --rows $(BENCH_ROWS) $(BUILD_DIR)
	python3 bench/about_box.py --rows $(BENCH_ROWS) $(BUILD_DIR)
	python3 bench/footprint.py --rows $(BENCH_ROWS) $(BUILD_DIR)
	@echo
	@python3 bench/table.py $(BENCH_ROWS)

# KDE Plasma and GNOME Shell with the program: large, so installed here and never part of make
# test; screenshots land in the build folder as desktop-kde-*.png and desktop-gnome-*.png.
.PHONY: test-desktops
test-desktops: program
	@bash scripts/install-desktops.sh
	/usr/bin/python3 tests/desktop/test_desktops.py $(BUILD_DIR)
