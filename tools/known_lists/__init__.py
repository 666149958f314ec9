"""The pieces of tools/make_known_cartridges.py: the boards and their
mapper numbers, the checks on every value read, the two lists as read,
and the C++ tables written from them."""
