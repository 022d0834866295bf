# The commands of the README: `make test`, `make demo` and `make bench`.
BUILD     ?= build
SAN_BUILD ?= build-sanitize
BENCH_BUILD ?= build-bench
JOBS      ?= $(shell nproc)
FUZZ_SECONDS ?= 60
PREFIX    ?= /usr/local
DESTDIR   ?=

.PHONY: all deps build test test-sanitize fuzz demo bench install install-built deb format clean

all: build

deps:
	@bash .ci/deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DNROVER_SANITIZE=ON >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	@cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

# The libFuzzer targets under fuzz/, each run for FUZZ_SECONDS.
fuzz: deps
	@FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run.sh

demo: build
	@bash examples/demo/run.sh $(BUILD)

# Measurements, not tests: a Release build of its own (-O2, as the program
# ships) and one table on standard output; see bench/RESULTS.md.
bench: deps
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
		-DNROVER_BENCH=ON -DNROVER_TESTS=OFF >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@python3 bench/run_bench.py --build $(BENCH_BUILD) --out $(BENCH_BUILD)/results.md

# The programs, the manual pages and the examples under PREFIX (inside DESTDIR
# when set); install-built installs what $(BUILD) holds without building.
install: build
	@$(MAKE) --no-print-directory install-built

install-built:
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package of the same files under /usr: $(BUILD)/nrover_VERSION_ARCH.deb.
deb: build
	@cd $(BUILD) && cpack -G DEB

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(BENCH_BUILD) build-fuzz
