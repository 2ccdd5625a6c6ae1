# The front door: make deps | build | test | run | bench
.PHONY: deps build test run bench fuzz tsan clean

JOBS ?= $(shell nproc)

deps:
	@outils/installe-paquets.sh

build: deps
	cmake --preset test
	cmake --build --preset test -j $(JOBS)
	@ln -sf build/test/compile_commands.json compile_commands.json

# Unit and integration tests under the sanitizers, the unit tests once more under a French locale (its decimal
# comma must never reach a protocol body), the stress tests under ThreadSanitizer, then every fuzz target for
# a short while.
test: build
	ctest --preset test
	LC_ALL=fr_FR.UTF-8 ctest --preset test -L unit
	$(MAKE) --no-print-directory tsan
	$(MAKE) --no-print-directory fuzz

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz

# The multi-threaded stress tests (names holding "Concurrence") under ThreadSanitizer.
tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan

run: build
	@echo "Auralin has no program to run yet: the sender library and most application pieces are built, but not yet assembled into the program." >&2
	@echo "See README.md for what works today; 'make test' runs what exists." >&2
	@exit 1

bench: deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	@for b in build/bench/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build
