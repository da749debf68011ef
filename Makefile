# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing first.

BUILD_DIR   := build
PROGRAM_DIR := $(BUILD_DIR)/bin

# Debian packages for the build, the program, the tests and the local servers.
PACKAGES := cmake ninja-build g++ make pkg-config \
            qt6-base-dev qt6-qpa-plugins libgl-dev \
            libgtest-dev libgmock-dev libbenchmark-dev \
            fonts-dejavu-core fonts-liberation2 \
            python3 python3-pyftpdlib python3-aiosmtpd curl

.PHONY: deps build run test bench screenshot clean

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing:" $$missing; \
	    sudo=$$([ "$$(id -u)" = 0 ] || echo sudo); \
	    $$sudo apt-get update -q && \
	    $$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi

build: deps
	cmake --preset default
	cmake --build --preset default

run: build
	tools/prepare-program-folder.sh $(PROGRAM_DIR)
	$(PROGRAM_DIR)/fotozam

test: build
	ctest --preset default

bench: deps
	cmake --preset release
	cmake --build --preset release
	bench/run-all.sh $(BUILD_DIR)/release/bench

screenshot: build
	tools/prepare-program-folder.sh $(PROGRAM_DIR)
	mkdir -p $(BUILD_DIR)/screenshots
	$(BUILD_DIR)/tools/order-form-screenshot $(PROGRAM_DIR) $(BUILD_DIR)/screenshots/order-form.png
	@echo "Written $(BUILD_DIR)/screenshots/order-form.png"

clean:
	rm -rf $(BUILD_DIR)
