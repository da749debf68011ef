#!/usr/bin/python3
"""The local laboratory: the laboratory's real servers on 127.0.0.1, for trying the program and for
tests. An FTP server (pyftpdlib) with the laboratory's account, a mail server (aiosmtpd) that keeps
every message as a file, and a web server (http.server) that serves the price list. Each is there
a second time with TLS: FTPS that requires TLS, mail with STARTTLS (required) and with TLS from the
first byte, HTTPS. Their certificate comes from a certificate authority made at start (tls/ca.pem).

What the FTP servers saw (logins, each upload's begin and end) goes to ftp-events.log in the folder.

The first line printed is JSON with the ports and folders, for programs; the lines after it are for
people. The laboratory stops on SIGTERM or SIGINT, and when the process that started it goes away.
"""

import argparse
import functools
import http.server
import json
import logging
import os
import signal
import socket
import ssl
import subprocess
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler
from pyftpdlib.ioloop import IOLoop
from pyftpdlib.servers import ThreadedFTPServer

FTP_USER = "scjsxrr"
FTP_PASSWORD = "wilmrot4kan"
SMTP_PASSWORD = "tresvak581"


def free_port(preferred):
    """The preferred port, or any free one for 0."""
    if preferred:
        return preferred
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class MailFolder:
    """Keeps each message as NNNN.eml (the bytes of DATA) and NNNN.envelope (sender and recipients)."""

    def __init__(self, folder):
        self.folder = folder
        # Numbering goes on from the messages of earlier runs, which are kept.
        numbers = [int(name[:4]) for name in os.listdir(folder) if name[:4].isdigit() and name.endswith(".eml")]
        self.count = max(numbers, default=0)
        self.lock = threading.Lock()

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            stem = os.path.join(self.folder, "%04d" % self.count)
        with open(stem + ".envelope.tmp", "w", encoding="utf-8") as out:
            out.write("MAIL FROM:%s\n" % envelope.mail_from)
            for recipient in envelope.rcpt_tos:
                out.write("RCPT TO:%s\n" % recipient)
        with open(stem + ".eml.tmp", "wb") as out:
            out.write(envelope.original_content)
        os.rename(stem + ".envelope.tmp", stem + ".envelope")
        os.rename(stem + ".eml.tmp", stem + ".eml")
        return "250 Message accepted for delivery"


def make_certificates(folder, name):
    """A certificate authority and a server certificate it signs for name (an address or a host
    name), made with the openssl tool. Returns the paths of the CA's certificate, the server's
    certificate and its key."""
    os.makedirs(folder, exist_ok=True)
    path = functools.partial(os.path.join, folder)
    subject_name = "IP:" + name if name.replace(".", "").isdigit() else "DNS:" + name

    def openssl(*arguments):
        subprocess.run(["openssl", *arguments], check=True, capture_output=True)

    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Fotozam lab CA",
            "-keyout", path("ca.key"), "-out", path("ca.pem"))
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name,
            "-keyout", path("server.key"), "-out", path("server.csr"))
    with open(path("server.ext"), "w") as extensions:
        extensions.write("subjectAltName=%s\nextendedKeyUsage=serverAuth\n" % subject_name)
    openssl("x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
            "-CAcreateserial", "-days", "2", "-extfile", path("server.ext"), "-out", path("server.pem"))
    return path("ca.pem"), path("server.pem"), path("server.key")


class FtpEvents:
    """Writes what the FTP server saw, a line each, in the order it saw it: "login", "begin PATH" when
    an upload starts, "end PATH" when it is complete, "cut PATH" when it broke off, "quit" at a
    goodbye after a login ("quit before login" without one)."""

    lock = threading.Lock()
    path = None

    @classmethod
    def write(cls, line):
        if cls.path:
            with cls.lock, open(cls.path, "a", encoding="utf-8") as log:
                log.write(line + "\n")


class LabFTPEvents:
    # The program names files in code page 1250, as a Windows laboratory server expects; decoded so,
    # they are stored under their proper names.
    def decode(self, data):
        return data.decode("cp1250", self.unicode_errors)

    # With split homes, every login after the first starts in another directory of the account, as a
    # server that spreads its sessions over homes would put it.
    split_homes = False
    logins = 0

    # With refuse_further_uploads, every login after the first gets 421 at its first upload, as a
    # server that takes further logins but not their transfers.
    refuse_further_uploads = False

    def on_login(self, username):
        FtpEvents.write("login")
        with FtpEvents.lock:
            LabFTPEvents.logins += 1
            self.login_number = LabFTPEvents.logins
            elsewhere = self.split_homes and LabFTPEvents.logins > 1
        if elsewhere:
            home = os.path.join(self.fs.root, "inny-katalog-domowy")
            os.makedirs(home, exist_ok=True)
            self.fs.chdir(home)

    def ftp_QUIT(self, line):
        FtpEvents.write("quit" if self.authenticated else "quit before login")
        return super().ftp_QUIT(line)

    def ftp_STOR(self, file, mode="w"):  # APPE too
        if self.refuse_further_uploads and getattr(self, "login_number", 1) > 1 and not getattr(self, "refused", False):
            self.refused = True
            self.respond("421 Too many transfers, closing control connection.")
            self.close_when_done()
            return
        self.receiving = file
        FtpEvents.write("begin " + file)
        return super().ftp_STOR(file, mode)

    # The upload's end is written before its reply goes: what the client does after the reply comes
    # after it in the log.
    def respond(self, resp, *args, **kwargs):
        receiving = getattr(self, "receiving", None)
        if receiving and not resp.startswith("1"):
            FtpEvents.write(("end " if resp.startswith("226") else "cut ") + receiving)
            self.receiving = None
        return super().respond(resp, *args, **kwargs)

    def on_incomplete_file_received(self, file):
        if getattr(self, "receiving", None):
            FtpEvents.write("cut " + file)
            self.receiving = None


class LabFTPHandler(LabFTPEvents, FTPHandler):
    pass


class LabTLSFTPHandler(LabFTPEvents, TLS_FTPHandler):
    tls_control_required = True
    tls_data_required = True


def start_ftp(root, port, certificate=None, sessions=0, split_homes=False, refuse_further_uploads=False):
    """Plain FTP, or FTPS requiring TLS when a (certificate, key) pair is given; sessions from one
    address at once (0: any number); with split_homes, logins after the first start elsewhere; with
    refuse_further_uploads, their first upload gets 421."""
    authorizer = DummyAuthorizer()
    authorizer.add_user(FTP_USER, FTP_PASSWORD, root, perm="elradfmwMT")
    handler = type("Handler", (LabTLSFTPHandler if certificate else LabFTPHandler,), {})
    if certificate:
        handler.certfile, handler.keyfile = certificate
    handler.authorizer = authorizer
    handler.split_homes = split_homes
    handler.refuse_further_uploads = refuse_further_uploads
    handler.banner = "Fotozam lab FTP ready"
    handler.auth_failed_timeout = 0.1
    handler.permit_foreign_addresses = False
    # A loop of its own: two servers on the shared one race as the first starts serving.
    server = ThreadedFTPServer(("127.0.0.1", port), handler, ioloop=IOLoop())
    server.max_cons_per_ip = sessions
    threading.Thread(target=server.serve_forever, kwargs={"handle_exit": False}, daemon=True).start()
    return server, server.socket.getsockname()[1]


def authenticate(server, session, envelope, mechanism, auth_data):
    """Any user name of the laboratory's mail account, with its password."""
    ok = isinstance(auth_data, LoginPassword) and auth_data.password == SMTP_PASSWORD.encode()
    return AuthResult(success=ok, handled=False)


def server_context(certificate):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(*certificate)
    return context


def start_smtp(mail, port, tls=None, certificate=None):
    """Plain SMTP offering AUTH LOGIN without TLS (tls None), SMTP that requires STARTTLS before
    anything else ("starttls"), or SMTP in TLS from the first byte ("implicit")."""
    options = {"auth_require_tls": False}
    if tls == "starttls":
        options = {"tls_context": server_context(certificate), "require_starttls": True, "auth_require_tls": True}
    elif tls == "implicit":
        options = {"ssl_context": server_context(certificate)}
    controller = Controller(mail, hostname="127.0.0.1", port=free_port(port), authenticator=authenticate, **options)
    controller.start()
    return controller, controller.port


def start_web(root, port, certificate=None):
    """The price list's web server, over HTTPS when a (certificate, key) pair is given."""
    handler = functools.partial(QuietHandler, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    if certificate:
        server.socket = server_context(certificate).wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, server.server_address[1]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folder", required=True, help="holds ftp/, mail/ and web/")
    parser.add_argument("--ftp-port", type=int, default=0)
    parser.add_argument("--smtp-port", type=int, default=0)
    parser.add_argument("--web-port", type=int, default=0)
    parser.add_argument("--only", choices=["ftp", "smtp", "web"], action="append", help="start only these")
    parser.add_argument("--ftp-sessions", type=int, default=0,
                        help="FTP sessions taken from one address at once, 0 for any number (a further one gets 421)")
    parser.add_argument("--split-homes", action="store_true",
                        help="FTP logins after the first start in another directory of the account")
    parser.add_argument("--refuse-further-uploads", action="store_true",
                        help="FTP logins after the first get 421 at their first upload")
    parser.add_argument("--certificate-name", default="127.0.0.1",
                        help="the name the TLS servers' certificate is for (another one makes it wrong)")
    args = parser.parse_args()

    logging.disable(logging.CRITICAL)
    folders = {name: os.path.abspath(os.path.join(args.folder, name)) for name in ("ftp", "mail", "web", "tls")}
    for path in folders.values():
        os.makedirs(path, exist_ok=True)
    wanted = set(args.only or ["ftp", "smtp", "web"])
    ca, *certificate = make_certificates(folders["tls"], args.certificate_name)

    stops = []
    ports = {}
    if "ftp" in wanted:
        FtpEvents.path = os.path.join(os.path.abspath(args.folder), "ftp-events.log")
        server, ports["ftp"] = start_ftp(folders["ftp"], args.ftp_port, sessions=args.ftp_sessions,
                                         split_homes=args.split_homes, refuse_further_uploads=args.refuse_further_uploads)
        stops.append(server.close_all)
        server, ports["ftps"] = start_ftp(folders["ftp"], 0, certificate, args.ftp_sessions, args.split_homes,
                                          args.refuse_further_uploads)
        stops.append(server.close_all)
    if "smtp" in wanted:
        mail = MailFolder(folders["mail"])
        for name, port, tls in (("smtp", args.smtp_port, None), ("smtp-starttls", 0, "starttls"), ("smtps", 0, "implicit")):
            controller, ports[name] = start_smtp(mail, port, tls, certificate)
            stops.append(controller.stop)
    if "web" in wanted:
        server, ports["web"] = start_web(folders["web"], args.web_port)
        stops.append(server.shutdown)
        server, ports["https"] = start_web(folders["web"], 0, certificate)
        stops.append(server.shutdown)

    lines = [json.dumps({"ports": ports, "folders": folders, "ca": ca})]
    for name, port in ports.items():
        where = folders["mail"] if name.startswith("smtp") else folders["ftp"] if name.startswith("ftp") else folders["web"]
        lines.append("%-13s 127.0.0.1:%d  %s" % (name, port, where))
    lines.append("TLS servers trust: %s" % ca)
    try:
        print("\n".join(lines), flush=True)
    except BrokenPipeError:
        pass  # whoever started the lab stopped listening; the servers go on all the same

    stopping = threading.Event()
    for number in (signal.SIGTERM, signal.SIGINT):
        signal.signal(number, lambda *_: stopping.set())
    parent = os.getppid()
    while not stopping.wait(0.5):
        if os.getppid() != parent:
            break
    for stop in stops:
        stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
