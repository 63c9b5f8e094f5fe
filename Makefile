# Two commands for a newcomer: `make run` and `make test`. Both install what they need first.
.PHONY: all deps build run test bench clean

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

clean:
	rm -rf build
