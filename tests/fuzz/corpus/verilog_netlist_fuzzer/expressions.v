// assign: precedence (& before ^ before |), chains, parentheses, constants.
module expressions (a, b, c, d, y, z, k0, k1, same);
  input a, b, c, d;
  output y, z, k0, k1, same;
  assign y = a | b & c ^ d | ~a & ~(b | c);
  assign z = (a & b) & c & (d ^ 1'b1) | 1'b0;
  assign k0 = a & 1'b0, k1 = ~(b & 1'b0);
  assign same = w;
  wire w = ~(a ^ b ^ c) ;
endmodule
