# make run      installs what is missing, builds, and starts the game
# make test     installs what is missing, builds, and runs every test headless
# make package  installs what is missing, builds, and makes the Debian package
#               $(BUILD)/korvanthe_VERSION_ARCH.deb
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test package build deps clean

run: build
	$(BUILD)/bin/korvanthe

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

package: build
	cd $(BUILD) && cpack -G DEB

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

deps:
	./scripts/install-deps.sh

clean:
	rm -rf $(BUILD)
