# The front door: make deps | build | test | run | bench
.PHONY: deps build test run bench fuzz tsan clean

JOBS ?= $(shell nproc)

deps:
	@outils/installe-paquets.sh

build: deps
	cmake --preset test
	cmake --build --preset test -j $(JOBS)
	@ln -sf build/test/compile_commands.json compile_commands.json

# Under the sanitizers: the unit tests under a French locale (its decimal comma must never reach a protocol
# body), the tests against real peers under the machine's own (they read what the peers' own tools print,
# which a French locale may translate); then the stress tests under ThreadSanitizer, then every fuzz target
# for a short while. Each test runs once. The unit and real-peer runs each fail when a process, a peer
# folder or a network namespace of theirs is left once they are over (outils/sans-restes.sh).
test: build
	LC_ALL=fr_FR.UTF-8 outils/sans-restes.sh ctest --preset test -L unit
	outils/sans-restes.sh ctest --preset test -L integration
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

# The program, built without the test build's sanitizers, started in the user's desktop session: checked
# to be there before the packages and the build, which take long.
run:
	@outils/lance-auralin.sh --verifie
	@$(MAKE) --no-print-directory deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target auralin
	@outils/lance-auralin.sh build/release/app/shell/programme/auralin

bench: deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	@for b in build/bench/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build
