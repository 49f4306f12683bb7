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

# Coverage-guided fuzzing of the game data loader (clang's libFuzzer).
FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVRA_TESTS=OFF -DKELVRA_FUZZ=ON
	cmake --build build/fuzz -j$(JOBS) --target fuzz-loader kelvra-pack
	mkdir -p build/fuzz/corpus
	build/fuzz/kelvra-pack examples/demo -o build/fuzz/demo.kvg
	tail -c +1896453 build/fuzz/demo.kvg > build/fuzz/corpus/demo  # the data after the magic number
	build/fuzz/tests/fuzz/fuzz-loader -max_total_time=$(FUZZ_SECONDS) build/fuzz/corpus

# Installs under PREFIX (default /usr/local); DESTDIR stages it for a package. The file
# type and the desktop entry take effect once the system's databases are brought up to date.
PREFIX ?= /usr/local
install: release
	cmake --install $(RELEASE) --prefix $(PREFIX)
	-update-mime-database $(DESTDIR)$(PREFIX)/share/mime 2>/dev/null
	-update-desktop-database $(DESTDIR)$(PREFIX)/share/applications 2>/dev/null

clean:
	rm -rf build
