# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing first.

BUILD_DIR   := build
PROGRAM_DIR := $(BUILD_DIR)/bin

# Debian packages for the build, the program, the tests and the local servers.
PACKAGES := cmake ninja-build g++ make pkg-config \
            qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n libgl-dev \
            libgtest-dev libgmock-dev libbenchmark-dev \
            fonts-dejavu-core fonts-liberation2 \
            libssl-dev openssl ca-certificates libicu-dev \
            libheif-dev libpng-dev libwebp-dev liblcms2-dev libjpeg62-turbo-dev libturbojpeg0-dev zlib1g-dev \
            python3 python3-pyftpdlib python3-aiosmtpd python3-openssl curl iproute2 \
            proftpd-core proftpd-mod-crypto postfix nginx-light libwrap0 libpam-modules libsodium23 libcap2 \
            dpkg-dev lintian appstream desktop-file-utils

# vsftpd and pure-ftpd conflict with proftpd, so the tests run them unpacked from their packages, not
# installed.
TEST_DAEMONS := $(BUILD_DIR)/test-daemons

.PHONY: deps build run lab test test-windows test-windows-program windows windows-check bench fuzz screenshot desktop-check look-check windows-deps package-build package clean

FUZZ_SECONDS ?= 60
# The commit of the last package that kept the laboratory's files in /opt/fotozam: the package check
# upgrades it to today's.
UPGRADED_FROM := 4bfe78f

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing:" $$missing; \
	    sudo=$$([ "$$(id -u)" = 0 ] || echo sudo); \
	    $$sudo apt-get update -q && \
	    $$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi
	@if [ ! -x /usr/sbin/vsftpd ] && [ ! -x $(TEST_DAEMONS)/usr/sbin/vsftpd ]; then \
	    mkdir -p $(TEST_DAEMONS) && cd $(TEST_DAEMONS) && apt-get download -q vsftpd && \
	    dpkg-deb -x vsftpd_*.deb . && rm vsftpd_*.deb; \
	fi
	@if [ ! -x /usr/sbin/pure-ftpd ] && [ ! -x $(TEST_DAEMONS)/usr/sbin/pure-ftpd ]; then \
	    mkdir -p $(TEST_DAEMONS) && cd $(TEST_DAEMONS) && apt-get download -q pure-ftpd && \
	    dpkg-deb -x pure-ftpd_*.deb . && rm pure-ftpd_*.deb; \
	fi

build: deps
	cmake --preset default
	cmake --build --preset default

run: build
	tools/run-with-lab.sh $(PROGRAM_DIR) $(BUILD_DIR)/lab

lab: build
	tools/run-with-lab.sh $(PROGRAM_DIR) $(BUILD_DIR)/lab --lab-only

test: build
	ctest --preset default
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize
	cmake --preset thread
	cmake --build --preset thread
	ctest --preset thread
	$(MAKE) --no-print-directory test-windows
	$(MAKE) --no-print-directory test-windows-program
	$(MAKE) --no-print-directory package-build
	@old=$$(tests/e2e/old-package.sh $(BUILD_DIR)/old-package $(UPGRADED_FROM)); status=$$?; \
	if [ $$status = 3 ]; then echo "No upgrade test: this clone lacks commit $(UPGRADED_FROM)."; old=""; \
	elif [ $$status != 0 ]; then exit $$status; fi; \
	tests/e2e/package-check.sh $(BUILD_DIR)/package $$old

bench: PACKAGES += libjpeg-turbo-progs libheif-examples lftp
bench: deps
	cmake --preset release
	cmake --build --preset release
	bench/run-all.sh $(BUILD_DIR)/release/bench

screenshot: build
	rm -rf $(BUILD_DIR)/screenshot-program && mkdir -p $(BUILD_DIR)/screenshots
	tools/lab/write-program-files.sh $(BUILD_DIR)/screenshot-program 2121 2525 8080 $(BUILD_DIR)/screenshot-program/web
	$(BUILD_DIR)/tools/order-form-screenshot $(BUILD_DIR)/screenshot-program $(BUILD_DIR)/screenshots/order-form.png
	@echo "Written $(BUILD_DIR)/screenshots/order-form.png"

# The real program as a customer uses it, under Xvfb with a window manager (root: a network namespace
# slows the link): a double-click on a photo while its viewer never answers, an order of 30 photos with
# the form minimised and restored while it sends, a second start, Przerwij by the keyboard, the order
# finished when sent again; one order and one mail must arrive.
desktop-check: PACKAGES += xvfb xdotool openbox imagemagick x11-utils xdg-utils
desktop-check: build
	tools/desktop-check.sh $(PROGRAM_DIR) $(BUILD_DIR)/desktop-check

# The form on a dark desktop (qt6ct's "darker" scheme) with an out-of-date price list and phone
# photos, under Xvfb; the README's pictures of both come from here.
look-check: PACKAGES += xvfb xdotool openbox imagemagick x11-utils qt6ct
look-check: build
	tools/look-check.sh $(PROGRAM_DIR) $(BUILD_DIR)/bench $(BUILD_DIR)/look-check

# Every fuzz target for FUZZ_SECONDS; fails on any crash, leak or sanitizer report.
fuzz: PACKAGES += clang-14 libclang-rt-14-dev
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	fuzz/run-all.sh $(BUILD_DIR)/fuzz/fuzz $(FUZZ_SECONDS)

# The laboratory's fsrv.ini, .setcen.txt and optional certyfikat.pem that the package installs in
# /etc/fotozam; a laboratory builds its own package with `make package LABORATORY_FILES=FOLDER`.
LABORATORY_FILES ?= packaging/laboratory

# The core's libraries for 64-bit Windows (OpenSSL, ICU and the photo formats'), cross-built once
# from Debian's source packages into ~/.cache/fotozam-windows.
windows-deps: PACKAGES += g++-mingw-w64-x86-64-posix wine wine64
windows-deps: deps
	tools/windows/build-dependencies.sh

# The core and its tests built for 64-bit Windows and run under Wine, in a Wine prefix of the build's own;
# the Linux build hosts the daemons and sends the sample order the Windows one is compared with. A test
# that fails is run up to twice more: now and then Wine fails to start a program at all, and the first
# real-server sessions under Wine can be slow enough not to overlap.
test-windows: windows-deps build
	cmake --preset windows
	cmake --build --preset windows
	ctest --preset windows

# Fotozam.exe and its installer for 64-bit Windows, with the laboratory's files of LABORATORY_FILES: Qt
# cross-built once from Debian's source into ~/.cache/fotozam-windows (tools/windows/build-qt.sh), the
# program and its installer built, and the window's tests run under Wine on Qt's offscreen platform
# (part of `make test`: they guard the order desk on Windows too).
# The installer: build/windows-program/Fotozam-VERSION-instalator.exe.
test-windows-program: PACKAGES += nsis patch
test-windows-program: windows-deps build
	tools/windows/build-qt.sh
	cmake --preset windows-program -DFOTOZAM_LABORATORY_FILES=$(abspath $(LABORATORY_FILES))
	cmake --build --preset windows-program
	ctest --preset windows-program

windows: test-windows-program
	@ls -l build/windows-program/Fotozam-*-instalator.exe

# The installer of `make windows` as a customer's PC meets it, under Wine and Xvfb, by an ordinary user:
# silent install, the installed program's form with a photo (screenshot in build/windows-check/), alive
# after its preview thread retired and ending with its window, the customer's files in
# %APPDATA%\Fotozam, silent uninstall; then an install by hand (licence, Start menu folder, the program
# run from the last page keeping nothing in its folder), a double-click on a photo while Uwagi is typed
# into, an order with the form minimised and restored and Przerwij by the keyboard (root: a network
# namespace slows the link).
windows-check: PACKAGES += xvfb xdotool openbox imagemagick x11-utils iproute2
windows-check: windows
	tools/windows/installer-check.sh $$(ls build/windows-program/Fotozam-*-instalator.exe) $(BUILD_DIR)/windows-check

package-build: deps
	cmake --preset package -DFOTOZAM_LABORATORY_FILES=$(abspath $(LABORATORY_FILES))
	cmake --build --preset package

package: package-build
	cd $(BUILD_DIR)/package && cpack
	@ls $(BUILD_DIR)/package/*.deb

clean:
	rm -rf $(BUILD_DIR)
