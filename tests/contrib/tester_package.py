"""Puts the upload tester's package (contrib/briska_upload_test) on the path of a unit test."""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "contrib"))
