; The moves program as it stands, for blocks A and E.
%define LINE_PREFIX
%include "cross_block_moves.inc"
