# The front door: make deps | build | test | run | bench
.PHONY: deps build test run bench fuzz clean

JOBS ?= $(shell nproc)

deps:
	@outils/installe-paquets.sh

build: deps
	cmake --preset test
	cmake --build --preset test -j $(JOBS)
	@ln -sf build/test/compile_commands.json compile_commands.json

# Unit and integration tests under the sanitizers, then every fuzz target for a short while.
test: build
	ctest --preset test
	$(MAKE) --no-print-directory fuzz

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz

run: deps
	@echo "Auralin has no program to run yet: only the sender library's foundations are built." >&2
	@echo "See README.md for what works today; 'make test' runs what exists." >&2
	@exit 1

bench: deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	@for b in build/bench/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build
