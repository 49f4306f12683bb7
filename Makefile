# The two commands of the project: `make run` and `make test`.
JOBS ?= 2
RELEASE := build/release
TESTBUILD := build/test
HEADLESS_ENV := SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null

.PHONY: all run test deps release testbuild bench fuzz install clean

all: release

deps:
	@scripts/install-deps

release: deps
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DKELVRA_TESTS=OFF
	cmake --build $(RELEASE) -j$(JOBS)

run: release
	$(RELEASE)/kelvra-pack examples/demo -o $(RELEASE)/demo.kvg
	$(RELEASE)/kelvra-pack --info $(RELEASE)/demo.kvg
ifneq ($(DISPLAY)$(WAYLAND_DISPLAY),)
	$(RELEASE)/kelvra-run $(RELEASE)/demo.kvg
else
	@echo "No display here: the demo runs headless (drawn off screen, no window, no sound) for 60 steps."
	$(HEADLESS_ENV) $(RELEASE)/kelvra-run --headless --max-steps 60 --screenshot 60:$(RELEASE)/demo-frame.png $(RELEASE)/demo.kvg
	@echo "Its last frame is in $(RELEASE)/demo-frame.png."
endif

testbuild: deps
	cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=Debug -DKELVRA_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-g -O1"
	cmake --build $(TESTBUILD) -j$(JOBS)

test: testbuild
	cd $(TESTBUILD) && $(HEADLESS_ENV) ctest --output-on-failure -j$(JOBS)

bench: deps
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKELVRA_TESTS=OFF -DKELVRA_BENCH=ON
	cmake --build build/bench -j$(JOBS)
	@for b in build/bench/bench/kelvra-bench*; do [ -x "$$b" ] && "$$b"; done; true

# Coverage-guided fuzzing (clang's libFuzzer) of every reader of outside input: game data,
# saved games, data-structure texts, replay files, project folders, INI files, 3D
# models, multiplayer records and MIDI tunes. The whole engine is instrumented; each target starts from seeds made from the
# end-to-end games and runs FUZZ_SECONDS, after the inputs of earlier findings (tests/fuzz/regressions/TARGET/).
# Only a finding (kept in build/fuzz/findings/) fails the run.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := loader saved_game structure_text replay project ini model multiplayer midi
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVRA_TESTS=OFF -DKELVRA_FUZZ=ON
	cmake --build build/fuzz -j$(JOBS) --target $(addprefix fuzz-,$(FUZZ_TARGETS)) fuzz-corpus
	rm -rf build/fuzz/corpus && mkdir -p build/fuzz/findings
	ASAN_OPTIONS=detect_leaks=0 build/fuzz/tests/fuzz/fuzz-corpus build/fuzz/corpus tests/games/* examples/*
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p build/fuzz/corpus/$$t && \
	  echo "fuzz: $$t for $(FUZZ_SECONDS) s" && \
	  $(HEADLESS_ENV) LSAN_OPTIONS=suppressions=$(CURDIR)/tests/fuzz/lsan.supp UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	    build/fuzz/tests/fuzz/fuzz-$$t -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2560 -timeout=30 \
	    -artifact_prefix=build/fuzz/findings/$$t- -print_final_stats=1 build/fuzz/corpus/$$t \
	    $$(ls -d tests/fuzz/regressions/$$t 2>/dev/null) \
	    > build/fuzz/$$t.log 2>&1 || { tail -50 build/fuzz/$$t.log; exit 1; }; \
	  grep -E "^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)" build/fuzz/$$t.log; \
	done

# Installs under PREFIX (default /usr/local); DESTDIR stages it for a package. The file
# type and the desktop entry take effect once the system's databases are brought up to date:
# here, or, for a staged tree (whose package must not carry this machine's caches), where
# the package is installed.
PREFIX ?= /usr/local
install: release
	cmake --install $(RELEASE) --prefix $(PREFIX)
	@if [ -n "$(DESTDIR)" ]; then \
	  echo "staged in $(DESTDIR); once installed, run:"; \
	  echo "  update-mime-database $(PREFIX)/share/mime"; \
	  echo "  update-desktop-database $(PREFIX)/share/applications"; \
	else \
	  update-mime-database $(PREFIX)/share/mime 2>/dev/null; \
	  update-desktop-database $(PREFIX)/share/applications 2>/dev/null; \
	fi; true

clean:
	rm -rf build
