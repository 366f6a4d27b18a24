module loops (a, \b[0] , y, z);
  input a, \b[0] ;
  output y, z;
  wire [2:0] w;
  assign w[0] = w[1] & a, w[1] = ~w[0] | 1'b0;
  assign y = w[2];
  assign w[2] = y;
  xnor (z, ((a)), ~(a ^ \b[0] ), 1'b1);
endmodule
