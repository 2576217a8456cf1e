BUILD_DIR ?= build
CMAKE_FLAGS ?=

.PHONY: deps configure build run test demo package clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j$$(nproc)

run: build
	./$(BUILD_DIR)/tallowby

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure

demo: build
	python3 tests/desktop/demo.py $(BUILD_DIR)

package: build
	cd $(BUILD_DIR) && cpack

clean:
	rm -rf $(BUILD_DIR)

.PHONY: bench
bench: build
	./$(BUILD_DIR)/bench/BenchHotPaths -iterations 1000
	python3 bench/startup.py $(BUILD_DIR)
	python3 bench/idle.py $(BUILD_DIR)
	python3 bench/about_box.py $(BUILD_DIR)
