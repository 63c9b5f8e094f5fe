# Two commands for a newcomer: `make run` and `make test`. Both install what they need first.
.PHONY: all deps build run test bench install clean

all: build

deps:
	@tools/install-deps.sh

build: deps
	cmake --preset release
	cmake --build --preset release

run: build
	./build/release/quardovin

test: deps
	cmake --preset release
	cmake --build --preset release
	cmake --preset debug
	cmake --build --preset debug
	ctest --preset debug

bench: build
	bench/run.sh

# Installs the release build (quardovin, carpng, the desktop entry and the icons) under PREFIX;
# DESTDIR stages it elsewhere. Build first as yourself: `make build`, then `sudo make install`.
PREFIX ?= /usr/local
install:
	@test -x build/release/quardovin || { echo "No release build: run make build first" >&2; exit 1; }
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"

clean:
	rm -rf build
