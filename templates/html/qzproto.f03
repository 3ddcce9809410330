#   qzproto.f03: the end of every screen's own lines. The deferred lines of the screen (the
#   hot keys, kind 2 in the item fragments) follow it, then qzproto.f06.
