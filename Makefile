# Two commands for a newcomer: `make run` and `make test`. Both install what they need first.
# `make check` is the developer's loop: the debug build and its own tests, a minute or two.
.PHONY: all deps build run check test checks format fuzz bench web windows install package \
  release release-check icons clean

# The fuzz targets, each fuzzed for FUZZ_SECONDS by `make fuzz`.
FUZZ_TARGETS := car_file_load catalogue_names menu_keys editor_clicks
FUZZ_SECONDS ?= 60

# The test of the .deb that tools/build-package.sh makes (tests/package/).
PACKAGE_TEST := Package.DebianPackageIsCleanInstallsAndRemoves

all: build

deps:
	@tools/install-deps.sh

build: deps
	cmake --preset release
	cmake --build --preset release

run: build
	./build/release/quardovin

# The inner loop: the debug build and its unit and end-to-end tests (the window on this tree's
# own program), nothing that needs another tree.
check: deps checks
	cmake --preset debug
	cmake --build --preset debug
	ctest --preset check

# Every tree and every test: the debug tree's with those that need the release, fuzz and web
# trees and the Debian package (ctest's all-trees preset: labels needs-*), the window's tests on
# the release build's program in place of this tree's; and beside them the Windows build's under
# wine, which take the debug build's e2e_frames and the release build's program to compare with.
test: deps checks node_modules/.package-lock.json
	@# The site and the Windows programs side by side: SDL2's and libpng's builds from Debian's
	@# sources wait on the network and on their configure steps more than they compute.
	$(MAKE) --no-print-directory -j2 web windows
	cmake --preset release
	cmake --build --preset release
	cmake --preset fuzz
	cmake --build --preset fuzz
	cmake --preset debug
	cmake --build --preset debug
	@# The tests wait more than they compute (the browsers, wine, the end-to-end runs: 150 % of two
	@# cores): the Debian package builds beside them at the lowest priority, on what they leave
	@# idle, and its one test follows. The Windows tests run beside the native ones; their output
	@# and the package's follow.
	nice -n 19 tools/build-package.sh >build/package.out 2>&1 & package=$$!; \
	  ctest --preset windows >build/windows/ctest.log 2>&1 & windows=$$!; \
	  ctest --preset all-trees -E '^$(PACKAGE_TEST)$$'; native=$$?; \
	  wait $$package; built=$$?; cat build/package.out; \
	  [ $$built -eq 0 ] && ctest --preset all-trees -R '^$(PACKAGE_TEST)$$'; packaged=$$?; \
	  wait $$windows; status=$$?; cat build/windows/ctest.log; \
	  [ $$native -eq 0 ] && [ $$packaged -eq 0 ] && [ $$status -eq 0 ]

# The browser site in build/web/site: the program built with Debian's emscripten, which finds its
# JavaScript parser (node-acorn) only through NODE_PATH.
web: deps node_modules/.package-lock.json
	NODE_PATH=/usr/share/nodejs cmake --preset web
	NODE_PATH=/usr/share/nodejs cmake --build --preset web
	@echo "The site is in build/web/site. Serve it, for example, with"
	@echo "  tools/serve_site.py"
	@echo "and open http://127.0.0.1:8000/ (README.md, \"In a browser\")."

# The 64-bit Windows build from this machine (tools/windows/, packaging/windows/):
# build/windows/quardovin-VERSION-win64.zip and quardovin-VERSION-setup.exe. SDL2 and libpng are
# built once from Debian's sources into build/windows/prefix; the tests run under wine.
windows: deps
	@tools/install-deps.sh tools/deps/windows.txt
	tools/windows/build-libs.sh
	cmake --preset windows
	cmake --build --preset windows
	cmake --build --preset windows --target quardovin_windows_package

# The npm packages of the browser tests and probes, as the committed lockfile pins them.
node_modules/.package-lock.json: package.json package-lock.json
	npm ci --no-audit --no-fund

# The source's own rules: formatted as .clang-format says, folders in their layers (HACKING.md).
checks: deps
	tools/checks/format.sh
	tools/checks/layers.py

format:
	git ls-files -- '*.cpp' '*.h' | xargs clang-format-16 -i

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	@for target in $(FUZZ_TARGETS); do \
	  echo "== fuzzing $$target for $(FUZZ_SECONDS) s"; \
	  fuzz/run_target.sh build/fuzz/fuzz/fuzz_$$target $(FUZZ_SECONDS) build/fuzz/fuzz/corpus/$$target \
	    fuzz/regressions/$$target build/fuzz/work/$$target || exit 1; \
	done

bench: build web node_modules/.package-lock.json
	bench/run.sh

# Installs the release build (quardovin, carpng, the desktop entry and the icons) under PREFIX;
# DESTDIR stages it elsewhere. Build first as yourself: `make build`, then `sudo make install`.
PREFIX ?= /usr/local
install:
	@test -x build/release/quardovin || { echo "No release build: run make build first" >&2; exit 1; }
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"

# The Debian package, built from a clean copy of the tree as a build machine builds it (the
# packager's plain CMake build, its tests but the end-to-end ones): build/quardovin_VERSION_ARCH.deb.
package: deps
	tools/build-package.sh

# Every file a user downloads (the Debian package, the Windows zip and installer, the site as an
# archive) in build/dist with SHA256SUMS, from the commit's own time (tools/release.sh).
release: deps
	tools/release.sh

# Builds the release twice from two clean clones of the commit and compares them byte for byte
# (tools/release-check.sh; not part of make test: two full builds).
release-check: deps
	tools/release-check.sh

# Draws the icons from the default car again and puts them over the shipped ones in data/icons/.
icons: build
	cmake --build --preset release --target quardovin_icons_update

clean:
	rm -rf build
