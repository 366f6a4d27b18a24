// Gate primitives of every kind, named and not, wide, and listed in any order.
module primitives (a, b, c, d, y0, y1, y2, y3);
  input a, b, c, d;
  output y0, y1, y2, y3;
  wire p, q, r, s, t;
  xnor x1 (y3, s, t, d);
  and (p, a, b, c, d), g2 (q, a, d);
  nand n1 (r, p, q, c);
  or (s, p, q);
  nor (t, r, s, a, b);
  xor (y0, a, b, c);
  not (y1, y2, r);
  buf b1 (t2, t);
  assign y2x = t2;
endmodule
